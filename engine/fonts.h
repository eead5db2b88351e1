// The font files of the game's two faces, looked up once: the configured file, else the "font"
// setting (XIANGQI_FONT), else Noto Sans / Serif CJK (found through fontconfig, or the files a web
// build bundles). Nothing is looked up until first asked.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace xq {

class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FontFace {
    std::string file;
    int index = 0;  // face inside a collection (.ttc)
};

class Fonts {
public:
    // configured empty: the setting, then fontconfig.
    explicit Fonts(std::string configured = "") : configured_(std::move(configured)) {}

    // The UI face. Throws FontError when no usable font is installed.
    const FontFace& sans();
    // The face of the piece characters; a configured font stands in when no Noto Serif CJK is
    // installed. Throws FontError.
    const FontFace& serif();

private:
    std::string configured_;
    std::optional<FontFace> sans_, serif_;
    std::optional<FontFace> foundSerif_;  // looked up along with the sans face
};

// The Noto CJK faces, on the desktop through fontconfig, both from one load of its configuration
// (which costs more than the lookups); an empty file for a face that is not installed.
struct CjkFaces {
    FontFace sans, serif;
};
CjkFaces findCjkFonts();

}  // namespace xq
