/*
 * Registers the four bean dialogs' behaviours by name and lists the assets that the menus' code
 * names.
 */
#include "menus/register_menus.h"

#include "engine/engine.h"
#include "menus/panel_free.h"
#include "menus/panel_offline.h"
#include "menus/panel_sign.h"
#include "menus/panel_spin.h"

namespace xq {

void registerMenus(Engine& engine) {
    auto& b = engine.behaviours();
    b.add<PanelSign>("PanelSign");
    b.add<PanelSpin>("PanelSpin");
    b.add<PanelOffline>("PanelOffline");
    b.add<PanelFree>("PanelFree");
}

AssetNames MenuAssetNames() {
    AssetNames names;
    // RewardPop has no behaviour registered above; AttachRewardPop instantiates this template by
    // name inside a dialog.
    names.templates = {"PanelSign", "PanelSpin", "PanelOffline", "PanelFree", "RewardPop"};
    names.sprites = {"sign_box", "sign_box2", "cbon", "cboff", "dou1", "dou1_big"};
    names.sounds = {"dou", "button"};
    return names;
}

}  // namespace xq
