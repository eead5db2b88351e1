// Rendered texts for one SDL renderer: each of the two faces opened once and set to the pixel
// size of the text it rasterises, and each text rasterised once per (string, size, colour, face).
#pragma once

#include <map>
#include <string>
#include <tuple>

#include "engine/fonts.h"
#include "engine/node.h"
#include "engine/sdl_sprite_cache.h"

namespace xq {

class TextCache {
public:
    // scaled holds resampled copies of the texts and is dropped with them.
    TextCache(Fonts& fonts, ScaledTextures& scaled) : fonts_(fonts), scaled_(scaled) {}
    void reset(SDL_Renderer* ren) { texts_.clear(), bytes_ = 0, ren_ = ren; }
    // Past this many bytes of pixels, or this many texts, the cache starts over (animated
    // sizes and counters make new entries every frame).
    static constexpr size_t kBudget = 16u << 20, kMaxTexts = 1024;
    // One face open per typeface, whatever the sizes: a dialog growing in asks for every pixel
    // size on the way, and a face opened per size holds its own tables and glyphs (~2.4 MB).
    size_t fontsOpen() const { return open_.size(); }

    // The text rasterised at px pixels high, null when SDL_ttf cannot. Throws FontError.
    const Texture* text(const Text& tx, int px);

private:
    using Key = std::tuple<std::string, int, uint32_t, TextFace>;
    // The face's font set to px pixels high. Throws FontError.
    TTF_Font* font(TextFace face, int px);

    SDL_Renderer* ren_ = nullptr;
    Fonts& fonts_;
    ScaledTextures& scaled_;
    struct OpenFont {
        FontPtr font;
        int px = 0;  // the size it is set to
    };
    std::map<TextFace, OpenFont> open_;
    std::map<Key, Texture> texts_;
    size_t bytes_ = 0;
};

}  // namespace xq
