// Perft: the number of leaves of the legal move tree, the standard proof of a move generator.
// A legal move is one after which the opponent does not attack the mover's general, as in
// rules/outcome.h LegalMoves from any position where no general is left en prise.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "rules/fen.h"

namespace XQ {

uint64_t Perft(const Position& root, int depth, int BoardType);

// Each legal root move with its own count, in createMoves order.
std::vector<std::pair<BoardCoordMove, uint64_t>> PerftDivide(const Position& root, int depth,
                                                             int BoardType);

}  // namespace XQ
