/*
 * Turns the command-line arguments into an AppOptions in one left-to-right pass, then checks the
 * two values that pick a shortcut game. An option the loop does not know by name is kept as a key
 * and value pair for scene code, so a misspelt one is accepted as long as a value follows it.
 * Problems leave as UsageError, whose text names the argument.
 */
#include <optional>

#include "app/app.h"

namespace xq {

namespace {

// A whole decimal number in [lo, hi], or nothing.
std::optional<int> numberIn(const std::string& text, int lo, int hi) {
    // Three digits are enough for 100 and keep n far from overflow; "007" passes as 7, while "-5"
    // fails at the sign.
    if (text.empty() || text.size() > 3) return std::nullopt;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < lo || n > hi) return std::nullopt;
    return n;
}

}  // namespace

const char* appUsage() {
    return "usage: xiangqi [--scene NAME] [--level 0..100 | --match 1..4] [--headless]\n"
           "               [--script FILE] [--platform android|ios|editor] [--check-assets]\n"
           "               [--KEY VALUE ...]\n"
           "  --level 0 plays canju0, the level the editor saved\n";
}

AppOptions parseAppOptions(const std::vector<std::string>& args) {
    AppOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it, so the loop does not read it again. One
        // starting with "--" counts as missing: "--scene --headless" throws.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
                throw UsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--check-assets") {
            o.checkAssets = true;
        } else if (a == "--scene") {
            o.scene = value();
        } else if (a == "--script") {
            o.script = value();
        } else if (a == "--platform") {
            o.platform = value();
            if (o.platform != "android" && o.platform != "ios" && o.platform != "editor")
                throw UsageError("--platform must be android, ios or editor");
        } else if (a.size() > 2 && a.rfind("--", 0) == 0) {
            std::string key = a.substr(2);
            // "--level 42" is stored as options["level"] = "42"; a repeated key keeps its last
            // value.
            o.options[key] = value();
        } else {
            throw UsageError("unexpected argument \"" + a + "\"");
        }
    }
    // The shortcut games: a level that exists (0 is the editor's), a room that exists.
    if (auto it = o.options.find("level"); it != o.options.end() && !numberIn(it->second, 0, 100))
        throw UsageError("--level must be a number from 0 to 100, not \"" + it->second + "\"");
    if (auto it = o.options.find("match"); it != o.options.end() && !numberIn(it->second, 1, 4))
        throw UsageError("--match must be a room from 1 to 4, not \"" + it->second + "\"");
    return o;
}

}  // namespace xq
