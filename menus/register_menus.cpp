/*
 * Ties the names used in templates and scene loading to the menus' classes, and lists the assets
 * those classes ask for by name.
 */
#include "menus/register_menus.h"

#include "engine/engine.h"
#include "menus/panel_free.h"
#include "menus/panel_home.h"
#include "menus/panel_info.h"
#include "menus/panel_offline.h"
#include "menus/panel_select.h"
#include "menus/panel_select2.h"
#include "menus/panel_select3.h"
#include "menus/panel_sign.h"
#include "menus/panel_spin.h"
#include "menus/panel_toplist.h"
#include "shell/app_context.h"

namespace xq {

// The string given to add is the name a template uses for the behaviour, so renaming one means
// changing both sides.
void registerMenus(Engine& engine) {
    auto& b = engine.behaviours();
    b.add<PanelSign>("PanelSign");
    b.add<PanelSpin>("PanelSpin");
    b.add<PanelOffline>("PanelOffline");
    b.add<PanelFree>("PanelFree");
    registerHome(engine);
    // Selection, leaderboard and player card.
    b.add<PanelSelect>("PanelSelect");
    b.add<PanelSelect2>("PanelSelect2");
    b.add<PanelSelect3>("PanelSelect3");
    b.add<PanelToplist>("PanelToplist");
    b.add<PanelInfo>("PanelInfo");
    // The scene names come from the app context, which must therefore exist for this engine
    // already. PanelToplist goes back to HOME through the same set of names.
    engine.scenes().add(AppContext::of(engine).sceneNames.SELECT, "select");
    engine.scenes().add(AppContext::of(engine).sceneNames.SELECT2, "select2");
    engine.scenes().add(AppContext::of(engine).sceneNames.SELECT3, "select3");
    engine.scenes().add(AppContext::of(engine).sceneNames.TOPLIST, "toplist");
}

AssetNames MenuAssetNames() {
    AssetNames names;
    // Scene templates and dialogs share this list. "RewardPop" is here because AttachRewardPop
    // instantiates it by name.
    names.templates = {"PanelSign", "PanelSpin",   "PanelOffline", "PanelFree", "RewardPop",
                       "select",    "select2",     "select3",      "toplist",   "PanelInfo",
                       "PanelLock", "PanelWinNum", "PanelTools"};
    names.sprites = {"sign_box", "sign_box2", "cbon", "cboff",      "dou1",
                     "dou1_big", "sr",        "sl",   "toplist_bg2"};
    // One for each medal place, matching kMedals in the leaderboard.
    for (int i = 1; i <= 3; ++i) names.sprites.insert("toplist_" + std::to_string(i));
    for (int i = 1; i <= 20; ++i) names.sprites.insert("head" + std::to_string(i));
    names.sounds = {"dou", "button"};
    return names;
}

}  // namespace xq
