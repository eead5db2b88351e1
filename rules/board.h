// Building, querying, making and unmaking positions on the piece grid.
#pragma once

#include "rules/types.h"

namespace XQ {

// RED <-> BLACK; anything else gives NONE.
constexpr Player Counter(Player c) {
    return c == Player::RED ? Player::BLACK : c == Player::BLACK ? Player::RED : Player::NONE;
}
constexpr int Abs(int a) {
    return a < 0 ? -a : a;
}

constexpr bool OnBoard(int x, int y) {
    return x >= 0 && x < maxX && y >= 0 && y < maxY;
}
constexpr bool OnBoard(BoardCoord c) {
    return OnBoard(c.x, c.y);
}

// An empty square's record: no side, no piece.
ChessInfo EmptyChess(BoardCoord at);
// A grid of empty squares, each record at its own coordinate.
ChessGrid EmptyGrid();
// The territory map of an orientation: BoardType 1 gives red ranks 0..4, any other red 5..9.
BoardMap CreateBoardArray(int BoardType);

// The record at bc, or nullptr off the board.
ChessInfo* GetChess(ChessGrid& cis, BoardCoord bc);
const ChessInfo* GetChess(const ChessGrid& cis, BoardCoord bc);

// The grid's own records of player's pieces of kind cn, in scan order, stopping at num
// records (and never more than 5).
PieceList GetChessName(Player player, ChessName cn, ChessGrid& cis, int num);
PieceList GetChessName(Player player, ChessName cn, const ChessGrid& cis, int num);

// Makes a move without any legality test: the target takes the piece, the origin empties.
inline void MoveTemp(BoardCoord bc_old, BoardCoord bc_new, ChessGrid& cis) {
    ChessInfo& from = cis[bc_old.x][bc_old.y];
    ChessInfo& to = cis[bc_new.x][bc_new.y];
    to.name = from.name;
    to.color = from.color;
    from.name = ChessName::NONE;
    from.color = Player::NONE;
}

// Undoes a move by storing the saved records back at their own coordinates.
inline void MoveBack(const ChessInfo& c1, const ChessInfo& c2, ChessGrid& cis) {
    cis[c1.coordinate.x][c1.coordinate.y] = c1;
    cis[c2.coordinate.x][c2.coordinate.y] = c2;
}

// Make/unmake in the engine's pattern: the two squares are saved on construction and put back
// (as fresh copies, state 1) on destruction.
class ScopedMove {
public:
    ScopedMove(ChessGrid& cis, const BoardCoordMove& m)
        : cis_(cis),
          c1_(cis[m.state_old.x][m.state_old.y].Copy()),
          c2_(cis[m.state_new.x][m.state_new.y].Copy()) {
        MoveTemp(m.state_old, m.state_new, cis_);
    }
    ~ScopedMove() { MoveBack(c1_, c2_, cis_); }
    ScopedMove(const ScopedMove&) = delete;
    ScopedMove& operator=(const ScopedMove&) = delete;

private:
    ChessGrid& cis_;
    ChessInfo c1_;
    ChessInfo c2_;
};

}  // namespace XQ
