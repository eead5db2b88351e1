#include "shell/app.h"
#include "shell/demo_scene.h"

namespace xq {

void RegisterScenes(Engine& engine, const AppOptions& options) {
    (void)options;
    registerDemoScene(engine);
}

const char* DefaultScene() {
    return "demo";
}

AssetNames RegisteredAssetNames() {
    AssetNames names;
    names.sounds = {"button", "select"};
    return names;
}

}  // namespace xq
