// The sprite book: assets/sprites/book.json names every sprite, its PNG, its size in pixels and,
// for a 9-sliced sprite, the insets [left, top, right, bottom] that keep their size when it
// is stretched.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace xq {

struct SpriteEntry {
    std::filesystem::path file;
    int w = 0, h = 0;
    std::optional<std::array<int, 4>> slice;
};

class SpriteBook {
public:
    SpriteBook() = default;
    // Reads <dir>/book.json; throws std::runtime_error naming the file on a bad book.
    static SpriteBook load(const std::filesystem::path& dir);
    const SpriteEntry* find(const std::string& name) const {
        auto it = sprites_.find(name);
        return it == sprites_.end() ? nullptr : &it->second;
    }
    const std::map<std::string, SpriteEntry>& all() const { return sprites_; }

private:
    std::map<std::string, SpriteEntry> sprites_;
};

}  // namespace xq
