// The move record of a game, as the replay reads it: steps separated by "|", each a colour
// letter ("r" or "b") and the from-x, from-y, to-x and to-y digits, separated by commas
// ("b,1,2,4,2" is black's cannon to the centre with BoardType 2).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/types.h"

namespace XQ {

// Why a step is not one: names the field.
struct StepError {
    std::string message;
};

// The steps of a record, in order; an empty text has none. A trailing "|" or line end is
// ignored.
std::vector<std::string> SplitSteps(std::string_view text);

// Reads one step into out: five comma-separated fields, a colour letter and four squares'
// digits on the board. The colour letter is read but not checked against the board.
std::optional<StepError> ParseStep(std::string_view step, Player& colour, BoardCoordMove& out);

// The text of one step.
std::string WriteStep(Player colour, const BoardCoordMove& m);

}  // namespace XQ
