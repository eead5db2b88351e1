#include "app/app.h"

namespace xq {

const char* appUsage() {
    return "usage: xiangqi [--scene NAME] [--headless] [--script FILE]\n"
           "               [--platform android|ios|editor] [--check-assets] [--KEY VALUE ...]\n";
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
            o.options[key] = value();
        } else {
            throw UsageError("unexpected argument \"" + a + "\"");
        }
    }
    return o;
}

}  // namespace xq
