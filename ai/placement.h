// The rules every shipped level keeps: a legal-looking position that red, to move, has to win.
#pragma once

#include <optional>
#include <string>

#include "rules/fen.h"

namespace levels {

// Why p breaks a placement rule (one set of pieces a side, every piece on a square a game puts
// it on, no capture of black's general on the first move, no facing generals, black not down to
// its bare general); nullopt when it keeps them all.
std::optional<std::string> PlacementFault(const XQ::Position& p);

// The same text for a position and its left-right mirror image, and for no other position.
std::string CanonicalKey(const XQ::Position& p);

// How many pieces stand on the board.
int PieceCount(const XQ::Position& p);

}  // namespace levels
