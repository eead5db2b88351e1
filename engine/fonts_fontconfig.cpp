// The desktop's CJK faces: Noto Sans and Serif CJK SC, wherever fontconfig knows them.
#include <fontconfig/fontconfig.h>

#include "engine/fonts.h"

namespace xq {

namespace {

FontFace match(FcConfig* config, const char* name) {
    FontFace out;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* found = FcFontMatch(config, pat, &result);
    if (found) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
            std::string f(reinterpret_cast<char*>(file));
            // fontconfig always answers something; only a real CJK face will do.
            if (f.find("CJK") != std::string::npos) {
                out.file = f;
                if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch)
                    out.index = index;
            }
        }
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pat);
    return out;
}

}  // namespace

CjkFaces findCjkFonts() {
    CjkFaces out;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return out;
    out.sans = match(config, "Noto Sans CJK SC:style=Regular");
    out.serif = match(config, "Noto Serif CJK SC:style=Regular");
    FcConfigDestroy(config);
    return out;
}

}  // namespace xq
