// Widths of rendered texts in world units, through SDL_ttf with a CJK font. Works without a
// display. The font is the UI face of Fonts.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/fonts.h"

namespace xq {

class TextMetrics {
public:
    // fontFile empty: the setting, then fontconfig. Nothing is opened until first use.
    explicit TextMetrics(std::string fontFile = "");
    // Uses fonts, which must outlive this.
    explicit TextMetrics(Fonts& fonts);
    ~TextMetrics();
    TextMetrics(const TextMetrics&) = delete;
    TextMetrics& operator=(const TextMetrics&) = delete;

    // Width in world units of utf8 drawn at size (font pixel height at 100 px per unit).
    // Throws FontError when no usable font is installed.
    float width(const std::string& utf8, float size);
    // The font file in use (resolving it on first call); throws FontError.
    const std::string& fontFile() { return fonts_->sans().file; }

private:
    void* font(int px);  // TTF_Font*
    std::unique_ptr<Fonts> own_;
    Fonts* fonts_;
    bool ttfInit_ = false;
    std::map<int, void*> fontsByPx_;
};

}  // namespace xq
