/*
 * Builds opponent records by reading a name list from JSON and drawing a nickname and an avatar
 * number from the caller's generator.
 */
#include "table/opponents.h"

#include <nlohmann/json.hpp>

namespace xq {

std::vector<std::string> ReadNames(const std::string& json) {
    std::vector<std::string> out;
    // With exceptions turned off, bad JSON gives a discarded value, which fails the is_object test
    // below and yields an empty list.
    auto v = nlohmann::json::parse(json, nullptr, false);
    if (!v.is_object() || !v.contains("names") || !v["names"].is_array()) return out;
    for (const auto& e : v["names"])
        if (e.is_object() && e.contains("n") && e["n"].is_string() &&
            !e["n"].get<std::string>().empty())
            out.push_back(e["n"].get<std::string>());
    return out;
}

UserEntity GetRandomUI(const std::vector<std::string>& names, std::mt19937& rng) {
    UserEntity e;
    if (names.empty()) {
        e.user.nickname = "棋友";
    } else {
        // Both bounds are inclusive, hence size() - 1, which would wrap around for an empty list.
        std::uniform_int_distribution<size_t> pick(0, names.size() - 1);
        e.user.nickname = names[pick(rng)];
    }
    std::uniform_int_distribution<int> head(1, 20);
    e.user.headimgurl = std::to_string(head(rng));
    return e;
}

}  // namespace xq
