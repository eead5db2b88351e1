// Widths of rendered texts in world units, through SDL_ttf with a CJK font. Works without a
// display. The font is the configured file, else Noto Sans CJK found through fontconfig.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

namespace xq {

class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TextMetrics {
public:
    // fontFile empty: look the font up through fontconfig. Nothing is opened until first use.
    explicit TextMetrics(std::string fontFile = "");
    ~TextMetrics();
    TextMetrics(const TextMetrics&) = delete;
    TextMetrics& operator=(const TextMetrics&) = delete;

    // Width in world units of utf8 drawn at size (font pixel height at 100 px per unit).
    // Throws FontError when no usable font is installed.
    float width(const std::string& utf8, float size);
    // The font file in use (resolving it on first call); throws FontError.
    const std::string& fontFile();

private:
    void* font(int px);  // TTF_Font*
    std::string file_;
    int index_ = 0;
    bool resolved_ = false, ttfInit_ = false;
    std::map<int, void*> fonts_;
};

// Finds a Noto CJK font file (Sans, or Serif for the piece characters) through fontconfig;
// empty when none is installed.
std::string findCjkFont(int* faceIndex, bool serif = false);

}  // namespace xq
