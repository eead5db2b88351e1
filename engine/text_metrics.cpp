#include "engine/text_metrics.h"

#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/types.h"

namespace xq {

std::string findCjkFont(int* faceIndex, bool serif) {
    std::string out;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return out;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(
        serif ? "Noto Serif CJK SC:style=Regular" : "Noto Sans CJK SC:style=Regular"));
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pat, &result);
    if (match) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            std::string f(reinterpret_cast<char*>(file));
            // fontconfig always answers something; only a real CJK face will do.
            if (f.find("CJK") != std::string::npos) {
                out = f;
                if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch && faceIndex)
                    *faceIndex = index;
            }
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    FcConfigDestroy(config);
    return out;
}

TextMetrics::TextMetrics(std::string fontFile) : file_(std::move(fontFile)) {}

TextMetrics::~TextMetrics() {
    for (auto& [px, f] : fonts_) TTF_CloseFont(static_cast<TTF_Font*>(f));
    if (ttfInit_) TTF_Quit();
}

const std::string& TextMetrics::fontFile() {
    if (resolved_) return file_;
    if (file_.empty())
        if (const char* env = std::getenv("XIANGQI_FONT"); env && *env) file_ = env;
    if (file_.empty()) file_ = findCjkFont(&index_);
    std::error_code ec;
    if (file_.empty() || !std::filesystem::is_regular_file(file_, ec))
        throw FontError("no CJK font found" + (file_.empty() ? "" : " at " + file_) +
                        ": install the Debian package fonts-noto-cjk or set the font file");
    resolved_ = true;
    return file_;
}

void* TextMetrics::font(int px) {
    auto it = fonts_.find(px);
    if (it != fonts_.end()) return it->second;
    const std::string& f = fontFile();
    if (!ttfInit_) {
        if (TTF_Init() != 0) throw FontError(std::string("SDL_ttf: ") + TTF_GetError());
        ttfInit_ = true;
    }
    TTF_Font* font = TTF_OpenFontIndex(f.c_str(), px, index_);
    if (!font) throw FontError("cannot open font " + f + ": " + TTF_GetError());
    fonts_[px] = font;
    return font;
}

float TextMetrics::width(const std::string& utf8, float size) {
    if (utf8.empty()) return 0;
    int px = std::max(1, static_cast<int>(std::lround(size)));
    int w = 0, h = 0;
    if (TTF_SizeUTF8(static_cast<TTF_Font*>(font(px)), utf8.c_str(), &w, &h) != 0) return 0;
    return static_cast<float>(w) / kPixelsPerUnit;
}

}  // namespace xq
