/*
 * Finds the font files for the UI and serif faces and keeps each result, so later calls return the
 * stored face. sans() settles the configured path first and turns to fontconfig only when there is
 * none, keeping the serif answer from that same load. serif() calls sans() first because it
 * depends on both of those results.
 */
#include "engine/fonts.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>

#include "engine/log.h"
#include "engine/settings.h"

namespace xq {

namespace {

FontFace match(FcConfig* config, const char* name) {
    FontFace out;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    // Both substitutions must run before FcFontMatch, which expects a pattern with the
    // configuration's rules and the defaults filled in.
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* found = FcFontMatch(config, pat, &result);
    if (found) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
            // The string belongs to the pattern, so it is copied before FcPatternDestroy frees it.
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

const FontFace& Fonts::sans() {
    if (sans_) return *sans_;
    if (configured_.empty()) {
        Settings settings;
        settings.loadEnvironment();
        configured_ = settings.get("font");
    }
    FontFace f{configured_, 0};
    if (configured_.empty()) {
        CjkFaces found = findCjkFonts();
        f = found.sans;
        foundSerif_ = found.serif;
    }
    // With the error_code overload a path that cannot be examined counts as missing and ends in
    // FontError, not filesystem_error. sans_ is still unset after a throw, so a later call tries
    // again.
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
    // foundSerif_ is unset when a configured path spared sans() the fontconfig load; the load then
    // happens here.
    FontFace f = foundSerif_ ? *foundSerif_ : findCjkFonts().serif;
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
