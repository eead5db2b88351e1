/*
 * Turns texts into textures and hands back the stored one when the same text is asked for again. A
 * miss sets the face's single open font to the wanted size, rasterises the string, makes a texture
 * of it and adds its bytes to the running total. That total and the entry count are checked only
 * on a miss, so a lookup that hits never empties the cache.
 */
#include "engine/sdl_text_cache.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace xq {

namespace {

// Clamped before scaling, so 1.2 gives 255; 0.5 gives 127.5, which rounds to 128.
uint8_t byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

uint32_t rgba(const Colour& c) {
    return uint32_t(byte(c.r)) << 24 | uint32_t(byte(c.g)) << 16 | uint32_t(byte(c.b)) << 8 |
           byte(c.a);
}

const char* alignTag(TextAlign a) {
    return a == TextAlign::Left ? "\x01L" : a == TextAlign::Right ? "\x01R" : "\x01C";
}

}  // namespace

TTF_Font* TextCache::font(TextFace face, int px) {
    if (auto it = open_.find(face); it != open_.end()) {
        OpenFont& f = it->second;
        // Set to px, a face has the metrics and glyphs of one opened at px (SDL_ttf drops the
        // glyphs it kept at the old size).
        if (f.px != px && TTF_SetFontSize(f.font.get(), px) != 0)
            throw FontError(std::string("cannot set a font to ") + std::to_string(px) +
                            " pixels: " + TTF_GetError());
        // A failed resize throws before this, so px keeps the old size and the next call tries
        // again.
        f.px = px;
        return f.font.get();
    }
    const FontFace& f = face == TextFace::Serif ? fonts_.serif() : fonts_.sans();
    FontPtr ft(TTF_OpenFontIndex(f.file.c_str(), px, f.index));
    if (!ft) throw FontError("cannot open font " + f.file + ": " + TTF_GetError());
    return (open_[face] = OpenFont{std::move(ft), px}).font.get();
}

const Texture* TextCache::text(const Text& tx, int px) {
    // Alignment joins the key only when there is a line break, so a one-line text shares one entry
    // whatever its alignment.
    Key key{tx.value + (tx.value.find('\n') == std::string::npos ? "" : alignTag(tx.align)), px,
            rgba(tx.colour), tx.face};
    if (auto it = texts_.find(key); it != texts_.end()) return &it->second;
    if (texts_.size() > kMaxTexts || bytes_ > kBudget) {
        // Resampled copies are keyed by the source texture's address, so they go before the
        // textures do. Pointers returned by earlier calls end here.
        scaled_.clear();
        texts_.clear();
        bytes_ = 0;
    }
    SDL_Color c{byte(tx.colour.r), byte(tx.colour.g), byte(tx.colour.b), 255};
    TTF_Font* f = font(tx.face, px);
    SurfacePtr s;
    if (tx.value.find('\n') == std::string::npos) {
        s.reset(TTF_RenderUTF8_Blended(f, tx.value.c_str(), c));
    } else {
        // Lines break only at "\n" (wrap length 0), aligned like the text.
        TTF_SetFontWrappedAlign(f, tx.align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                   : tx.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                  : TTF_WRAPPED_ALIGN_CENTER);
        s.reset(TTF_RenderUTF8_Blended_Wrapped(f, tx.value.c_str(), c, 0));
    }
    if (!s) return nullptr;
    Texture t = makeTexture(ren_, s.get(), false);
    if (!t.tex) return nullptr;
    bytes_ += static_cast<size_t>(t.w) * t.h * 4;
    return &(texts_[key] = std::move(t));
}

}  // namespace xq
