// Which platform paths the account takes: the phone platforms, or the development desktop
// ("editor": registers like a phone, logs in with the development account, reports nothing).
#pragma once

#include <optional>
#include <string>

namespace xq {

enum class Platform { ANDROID, IOS, EDITOR };

// "android", "ios" or "editor"; absent for anything else.
std::optional<Platform> parsePlatform(const std::string& name);

}  // namespace xq
