#include "menus/register_menus.h"

#include "engine/engine.h"
#include "menus/panel_info.h"
#include "menus/panel_select.h"
#include "menus/panel_select2.h"
#include "menus/panel_select3.h"
#include "menus/panel_toplist.h"
#include "shell/app_services.h"

namespace xq {

void registerMenus(Engine& engine) {
    auto& b = engine.behaviours();
    // Selection, leaderboard and player card.
    b.add<PanelSelect>("PanelSelect");
    b.add<PanelSelect2>("PanelSelect2");
    b.add<PanelSelect3>("PanelSelect3");
    b.add<PanelToplist>("PanelToplist");
    b.add<PanelInfo>("PanelInfo");
    engine.scenes().add(SCENE_NAME::SELECT, "select");
    engine.scenes().add(SCENE_NAME::SELECT2, "select2");
    engine.scenes().add(SCENE_NAME::SELECT3, "select3");
    engine.scenes().add(SCENE_NAME::TOPLIST, "toplist");
}

}  // namespace xq
