// The legal moves of a side and the win rule, as the table plays them and the solver proves
// them. There is no draw.
#pragma once

#include "rules/types.h"

namespace XQ {

// The legal moves of side: its moves (createMoves order) after which the opponent does not
// attack side's general; taking the enemy general is always legal.
MoveList LegalMoves(Player side, const ChessGrid& cis, const BoardMap& BoardArray, int BoardType);

// Has side, which has just moved, won? It has when the other side's general is gone, or the
// other side is down to its bare general, or has no legal move.
bool MoverWins(Player side, const ChessGrid& cis, const BoardMap& BoardArray, int BoardType);

}  // namespace XQ
