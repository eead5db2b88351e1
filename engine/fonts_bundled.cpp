// The web build's CJK faces: subsets of Noto Sans and Serif CJK SC that the page brings along
// (the browser has no fontconfig, and its own fonts are out of SDL_ttf's reach).
#include "engine/fonts.h"

namespace xq {

CjkFaces findCjkFonts() {
    return {{XQ_BUNDLED_FONTS "/sans.otf", 0}, {XQ_BUNDLED_FONTS "/serif.otf", 0}};
}

}  // namespace xq
