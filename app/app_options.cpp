#include "app/app.h"

namespace xq {

const char* appUsage() {
    return "usage: xiangqi [--scene NAME] [--level N | --match R] [--headless] [--script FILE]\n"
           "               [--platform android|ios|editor] [--check-assets] [--help]\n"
           "\n"
           "  --scene NAME      open the scene NAME instead of the start scene\n"
           "  --level N         after start-up, play endgame level N (1-100) instead of home\n"
           "  --match R         after start-up, play a match in room R (1-4) instead of home\n"
           "  --headless        no window: draw offscreen, stop on SIGINT or SIGTERM\n"
           "  --script FILE     run the scripted play FILE headless and exit with its result\n"
           "  --platform P      the platform the game takes: android (default), ios or editor\n"
           "  --check-assets    list every sprite, sound and template used but missing; exit 1\n"
           "                    when one is\n"
           "  --help, -h        print this usage and exit\n"
           "\n"
           "Settings come from xiangqi.json in the user config folder and XIANGQI_<KEY>\n"
           "environment variables (see the README).\n";
}

AppOptions parseAppOptions(const std::vector<std::string>& args) {
    AppOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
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
            std::string key = a.substr(2);
            o.options[key] = value();
        } else {
            throw UsageError("unexpected argument \"" + a + "\"");
        }
    }
    return o;
}

}  // namespace xq
