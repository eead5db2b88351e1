#pragma once
// The shipped endgame levels, built into the server from assets/levels, so that it replays a
// claimed endgame from the same position as the game.

#include <cstdint>

namespace xqs {

// The text of level canju1..canju100; nullptr for any other number.
const char* levelText(int64_t level);

}  // namespace xqs
