// The menus' behaviours and scenes, registered once by the app.
#pragma once

#include "engine/asset_check.h"

namespace xq {

class Engine;

void registerMenus(Engine& engine);

// The templates, sprites and sounds the menus' code names (for the asset check).
AssetNames MenuAssetNames();

}  // namespace xq
