#pragma once
// The record answer: the complete player record ("result", "user", "sign", "spin", "actdata")
// with the field names and types the client reads. Flags are the texts "0" and "1".

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "server/game_rules.h"
#include "server/store/store.h"

namespace xqs {

// player absent: a record of defaults (the answer to an unknown uid). prizeSlot is the index
// of the slot the spin just won, or -1.
nlohmann::json recordAnswer(const std::string& result, const Player* player,
                            const SignCalendar* calendar, int prizeSlot = -1);

// The text of recordAnswer(...) (with "token" when token is given), byte for byte, built
// straight into one string: it is made for every grant while the writer holds the batch.
std::string recordAnswerText(const std::string& result, const Player* player,
                             const SignCalendar* calendar, int prizeSlot = -1,
                             const std::string* token = nullptr);

// An answer as it goes out: compact, invalid UTF-8 replaced.
std::string answerText(const nlohmann::json& answer);

nlohmann::json errorAnswer(const std::string& msg);

}  // namespace xqs
