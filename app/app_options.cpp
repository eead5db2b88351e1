/*
 * Reads the command line from left to right into an AppOptions and throws UsageError at the first
 * argument it cannot take. The known flags set their own fields, and other "--key value" pairs go
 * into the options map as plain text. Only after that pass are "level" and "match" checked for
 * range, so chooseGame can convert them with atoi without testing them again.
 */
#include <optional>

#include "app/app.h"

namespace xq {

namespace {

// A whole decimal number in [lo, hi], or nothing.
std::optional<int> numberIn(const std::string& text, int lo, int hi) {
    // Three characters at most keep n at 999 or below, so the sum below cannot overflow. Leading
    // zeros count: "007" gives 7, but "0100" is refused for its length.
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
           "               [--help] [--KEY VALUE ...]\n"
           "\n"
           "  --scene NAME      open the scene NAME instead of the start scene\n"
           "  --level N         after start-up, play endgame level N instead of home; 0 plays\n"
           "                    canju0, the level the editor saved\n"
           "  --match R         after start-up, play a match in room R instead of home\n"
           "  --headless        no window: draw offscreen, stop on SIGINT or SIGTERM\n"
           "  --script FILE     run the scripted play FILE headless and exit with its result\n"
           "  --platform P      the platform the game takes: android (default), ios or editor\n"
           "  --check-assets    list every sprite, sound and template used but missing, and\n"
           "                    every pressable node whose tap area does not cover its sprite;\n"
           "                    exit 1 when one is\n"
           "  --help, -h        print this usage and exit\n"
           "  --KEY VALUE       a value handed to the scenes\n"
           "\n"
           "Settings come from xiangqi.json in the user config folder and XIANGQI_<KEY>\n"
           "environment variables (see the README).\n";
}

AppOptions parseAppOptions(const std::vector<std::string>& args) {
    AppOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // A following "--" word is not a value: "--level --headless" throws. A single dash passes,
        // so "--level -1" fails only in the range check below.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
                throw UsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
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
            // A repeated key keeps its last value, and only that one is range-checked: "--level
            // 500 --level 5" is accepted as 5. A bare "--" is too short for this branch and is
            // refused as unexpected.
            std::string key = a.substr(2);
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
