/*
 * Each face is resolved on first request and kept, so later calls return the same reference
 * without a lookup. serif() always goes through sans() first, which settles configured_ and may
 * fill foundSerif_ on the way.
 */
#include "engine/fonts.h"

#include <filesystem>

#include "engine/log.h"
#include "engine/settings.h"

namespace xq {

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
    std::error_code ec;
    // With an error_code, a path that can't be examined counts as missing and ends in FontError,
    // not in a filesystem exception.
    if (f.file.empty() || !std::filesystem::is_regular_file(f.file, ec))
        throw FontError("no CJK font found" + (f.file.empty() ? "" : " at " + f.file) +
                        ": install the Debian package fonts-noto-cjk or set the font file");
    sans_ = f;
    return *sans_;
}

const FontFace& Fonts::serif() {
    if (serif_) return *serif_;
    const FontFace& s = sans();
    // foundSerif_ is unset when a font was configured, since sans() then skipped the search.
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
