/*
 * Measures text with SDL_ttf and converts pixels to world units. Each pixel size opens its own
 * font on first use and keeps it until destruction. SDL_ttf itself starts with the first font.
 */
#include "engine/text_metrics.h"

#include <SDL2/SDL_ttf.h>

#include <cmath>

#include "engine/types.h"

namespace xq {

TextMetrics::TextMetrics(std::string fontFile)
    : own_(std::make_unique<Fonts>(std::move(fontFile))), fonts_(own_.get()) {}

TextMetrics::TextMetrics(Fonts& fonts) : fonts_(&fonts) {}

TextMetrics::~TextMetrics() {
    // Fonts must be closed before TTF_Quit(), which shuts down the library they belong to.
    for (auto& [px, f] : fontsByPx_) TTF_CloseFont(static_cast<TTF_Font*>(f));
    if (ttfInit_) TTF_Quit();
}

void* TextMetrics::font(int px) {
    auto it = fontsByPx_.find(px);
    if (it != fontsByPx_.end()) return it->second;
    const FontFace& f = fonts_->sans();
    if (!ttfInit_) {
        if (TTF_Init() != 0) throw FontError(std::string("SDL_ttf: ") + TTF_GetError());
        ttfInit_ = true;
    }
    TTF_Font* font = TTF_OpenFontIndex(f.file.c_str(), px, f.index);
    if (!font) throw FontError("cannot open font " + f.file + ": " + TTF_GetError());
    fontsByPx_[px] = font;
    return font;
}

float TextMetrics::width(const std::string& utf8, float size) {
    if (utf8.empty()) return 0;
    // 47.6 rounds to 48; sizes that round below 1 use 1, so font() is not asked for a zero height.
    int px = std::max(1, static_cast<int>(std::lround(size)));
    int w = 0, h = 0;
    if (TTF_SizeUTF8(static_cast<TTF_Font*>(font(px)), utf8.c_str(), &w, &h) != 0) return 0;
    return static_cast<float>(w) / kPixelsPerUnit;
}

}  // namespace xq
