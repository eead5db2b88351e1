/*
 * Turns the book.json of a sprite directory into a lookup table from sprite name to file, size and
 * optional slice insets. Each entry is checked in full before it is stored, and the first bad one
 * throws, so a caller gets a complete book or none. Image files are only named here, not opened.
 */
#include "engine/sprite_book.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/manifest.h"

namespace xq {

SpriteBook SpriteBook::load(const std::filesystem::path& dir) {
    std::filesystem::path file = dir / "book.json";
    const nlohmann::json sprites = readManifest(file, "sprites", "sprite book");
    SpriteBook book;
    for (auto& item : sprites.items()) {
        // Named, not a structured binding: clang 14 cannot capture those in a lambda.
        const std::string& name = item.key();
        const auto& v = item.value();
        auto bad = [&](const std::string& what) {
            throw std::runtime_error(file.string() + ": sprite \"" + name + "\": " + what);
        };
        if (!v.is_object() || !v.contains("file") || !v["file"].is_string())
            bad("needs a \"file\"");
        // A missing key comes back as null, so it fails the same integer test as a wrong type.
        if (!v.value("w", nlohmann::json()).is_number_integer() ||
            !v.value("h", nlohmann::json()).is_number_integer())
            bad("needs integer \"w\" and \"h\"");
        SpriteEntry e;
        e.file = dir / v["file"].get<std::string>();
        e.w = v["w"].get<int>();
        e.h = v["h"].get<int>();
        if (v.contains("slice")) {
            const auto& s = v["slice"];
            if (!s.is_array() || s.size() != 4) bad("\"slice\" must be [left, top, right, bottom]");
            std::array<int, 4> insets{};
            for (size_t i = 0; i < 4; ++i) {
                if (!s[i].is_number_integer() || s[i].get<int>() < 0) bad("bad \"slice\" inset");
                insets[i] = s[i].get<int>();
            }
            // Insets may use up the whole side: left 10 and right 10 fit a width of 20, but not
            // 19.
            if (insets[0] + insets[2] > e.w || insets[1] + insets[3] > e.h)
                bad("\"slice\" insets are larger than the sprite");
            e.slice = insets;
        }
        book.sprites_[name] = std::move(e);
    }
    return book;
}

}  // namespace xq
