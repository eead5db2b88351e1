/*
 * Maps a platform name to its enum value by exact, case-sensitive match, else nullopt.
 */
#include "account/platform.h"

namespace xq {

std::optional<Platform> parsePlatform(const std::string& name) {
    if (name == "android") return Platform::ANDROID;
    if (name == "ios") return Platform::IOS;
    if (name == "editor") return Platform::EDITOR;
    return std::nullopt;
}

}  // namespace xq
