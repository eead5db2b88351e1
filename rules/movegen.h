// Movement rules of the seven kinds and the ordered move lists of a piece and of a side.
// Nothing here knows of check: whether a move exposes the mover's general is check.h's job.
// The order of every list is behaviour (the search keeps the first of equal moves).
#pragma once

#include "rules/board.h"

namespace XQ {

// Palace: files 3..5 on ranks 0..2 or 7..9.
constexpr bool InPalace(int x, int y) {
    return x >= 3 && x <= 5 && (y <= 2 || y >= 7);
}

// Direction a soldier of `player` advances in the orientation; 0 for NONE.
constexpr int Forward(Player player, int BoardType) {
    if (player == Player::NONE) return 0;
    bool up = (player == Player::RED) == (BoardType == 1);
    return up ? 1 : -1;
}

// Do generals on a and b face each other: one file, every square of it between them empty?
// Either may then take the other, wherever on the board they stand.
bool GeneralsFace(const ChessGrid& cis, BoardCoord a, BoardCoord b);

// Candidate squares of the piece by geometry alone (may lie off the board or hold anything).
CoordList CreateCanMoveList(const ChessInfo& current_info);

// Does the movement rule let the piece on current_info go to target_info's square?
// Assumes both squares are on the board and the target holds no piece of the mover's side.
bool CheckStep(const ChessInfo& current_info, const ChessInfo& target_info,
               const BoardMap& BoardArray, const ChessGrid& ChessArray, int BoardType,
               Player current_player);

// CheckStep with the bounds and own-piece tests the callers of CheckStep owe it.
bool checkDot(const ChessInfo& current_info, BoardCoord dot, const BoardMap& BoardArray,
              const ChessGrid& cis, int BoardType, Player current_player);

// The piece's moves that checkDot accepts, in its candidate order.
MoveList CreateCanMoveList2(const ChessInfo& current_info, const BoardMap& BoardArray,
                            const ChessGrid& cis, int BoardType, Player current_player);

// Every move of every piece of player: pieces in scan order (x, then y), each piece's moves in
// the order of CreateCanMoveList2.
MoveList createMoves(Player player, int BoardType, const BoardMap& BoardArray,
                     const ChessGrid& cis);
// The same list appended to `out` after clearing it, so a caller can reuse its buffer.
void createMoves(Player player, int BoardType, const BoardMap& BoardArray, const ChessGrid& cis,
                 MoveList& out);

}  // namespace XQ
