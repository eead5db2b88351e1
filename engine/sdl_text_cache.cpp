#include "engine/sdl_text_cache.h"

#include <algorithm>
#include <cmath>

namespace xq {

namespace {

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
    auto key = std::make_pair(face, px);
    if (auto it = fontsByPx_.find(key); it != fontsByPx_.end()) {
        it->second.used = ++uses_;
        return it->second.font.get();
    }
    const FontFace& f = face == TextFace::Serif ? fonts_.serif() : fonts_.sans();
    FontPtr ft(TTF_OpenFontIndex(f.file.c_str(), px, f.index));
    if (!ft) throw FontError("cannot open font " + f.file + ": " + TTF_GetError());
    // Rasterised texts do not need their face: the least recently used one can close.
    if (fontsByPx_.size() >= kMaxFonts) {
        fontsByPx_.erase(std::min_element(
            fontsByPx_.begin(), fontsByPx_.end(),
            [](const auto& a, const auto& b) { return a.second.used < b.second.used; }));
    }
    return (fontsByPx_[key] = OpenFont{std::move(ft), ++uses_}).font.get();
}

const Texture* TextCache::text(const Text& tx, int px) {
    Key key{tx.value + (tx.value.find('\n') == std::string::npos ? "" : alignTag(tx.align)), px,
            rgba(tx.colour), tx.face};
    if (auto it = texts_.find(key); it != texts_.end()) return &it->second;
    if (texts_.size() > kMaxTexts || bytes_ > kBudget) {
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
