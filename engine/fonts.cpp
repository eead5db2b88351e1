#include "engine/fonts.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>

#include "engine/log.h"
#include "engine/settings.h"

namespace xq {

FontFace findCjkFont(bool serif) {
    FontFace out;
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
                out.file = f;
                if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
                    out.index = index;
            }
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    FcConfigDestroy(config);
    return out;
}

const FontFace& Fonts::sans() {
    if (sans_) return *sans_;
    if (configured_.empty()) {
        Settings settings;
        settings.loadEnvironment();
        configured_ = settings.get("font");
    }
    FontFace f = configured_.empty() ? findCjkFont(false) : FontFace{configured_, 0};
    std::error_code ec;
    if (f.file.empty() || !std::filesystem::is_regular_file(f.file, ec))
        throw FontError("no CJK font found" + (f.file.empty() ? "" : " at " + f.file) +
                        ": install the Debian package fonts-noto-cjk or set the font file");
    sans_ = f;
    return *sans_;
}

const FontFace& Fonts::serif() {
    if (serif_) return *serif_;
    const FontFace& s = sans();
    FontFace f = findCjkFont(true);
    if (f.file.empty()) {
        if (configured_.empty())
            throw FontError(
                "no Noto Serif CJK font found: install the Debian package fonts-noto-cjk");
        logWarning("renderer: no Noto Serif CJK font; serif texts use " + s.file);
        f = s;
    }
    serif_ = f;
    return *serif_;
}

}  // namespace xq
