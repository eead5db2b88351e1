// The app's wiring: the command line of the game and the scenes it can open. RegisterScenes
// also gives the engine its AppContext, filled from the options.
#pragma once

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/asset_check.h"
#include "engine/engine.h"

namespace xq {

struct AppOptions {
    std::string scene;  // empty: DefaultScene()
    bool headless = false;
    std::string script;
    std::string platform = "android";  // android | ios | editor
    bool checkAssets = false;
    bool help = false;  // print the usage and exit
    // Every other "--key value" pair, for scene code ("level", "match", ...).
    std::map<std::string, std::string> options;

    std::string option(const std::string& key, const std::string& def = "") const {
        auto it = options.find(key);
        return it == options.end() ? def : it->second;
    }
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws UsageError naming the bad argument.
AppOptions parseAppOptions(const std::vector<std::string>& args);
const char* appUsage();

// Registers every behaviour and scene of the game.
void RegisterScenes(xq::Engine& engine, const AppOptions& options);
// The scene opened when --scene is not given.
const char* DefaultScene();
// Asset names the code uses by string (the templates' own names are found by reading them).
AssetNames RegisteredAssetNames();

}  // namespace xq
