// The computer's players: a record with a random name from the "names" resource and a random
// avatar. The name list is read once per table.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "account/user_entity.h"
#include "engine/resources.h"

namespace xq {

// The names of {"names": [{"n": …}, …]}; empty when the text is not of that form.
std::vector<std::string> ReadNames(const std::string& json);

// A new record whose nickname is drawn from names (a fixed one when the list is empty) and
// whose headimgurl is an avatar number "1" to "20".
UserEntity GetRandomUI(const std::vector<std::string>& names, std::mt19937& rng);

}  // namespace xq
