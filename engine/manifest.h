// Asset manifests (assets/sprites/book.json, assets/sounds/sounds.json): one JSON object whose
// member `key` maps names to entries.
#pragma once

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace xq {

// The entries object of the manifest; throws naming the file when it cannot be read or lacks it.
inline nlohmann::json readManifest(const std::filesystem::path& file, const std::string& key,
                                   const std::string& what) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file.string() + ": cannot read the " + what);
    auto j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.contains(key) || !j[key].is_object())
        throw std::runtime_error(file.string() + ": not a " + what + " ({\"" + key + "\": {...}})");
    return j[key];
}

}  // namespace xq
