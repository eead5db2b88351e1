// Set-up positions (a FEN, a level, the editor's board): what no set of pieces can hold is a
// fault and is refused; a placement no game reaches but that can still be played is a warning.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rules/types.h"

namespace XQ {

// How many pieces of a kind one side's set has: 1 general, 5 soldiers, 2 of the others.
int SetCount(ChessName n);

// The first thing on the grid no set of pieces can hold: a side without exactly one general,
// or more pieces of a kind than a set has. nullopt when both sides' pieces fit their sets.
std::optional<std::string> PieceSetFault(const ChessGrid& cis);

// May a piece of this kind and side stand on (x, y) in a game: generals in their palace,
// advisors and elephants on their own points, soldiers on their start points or beyond them.
bool AllowedSquare(Player side, ChessName n, int x, int y, int BoardType);

// Every placement of a playable grid that no game reaches: pieces off their points, facing
// generals. side is the side to move; a general it can take at once is named too.
std::vector<std::string> PlacementWarnings(const ChessGrid& cis, Player side, int BoardType);

}  // namespace XQ
