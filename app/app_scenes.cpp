#include <cstdlib>

#include "app/app.h"
#include "app/demo_scene.h"
#include "app/game_controller.h"
#include "host/host_session.h"
#include "menus/register_menus.h"
#include "rules/types.h"
#include "shell/app_context.h"
#include "shell/layout.h"
#include "shell/rooms.h"
#include "table/panel_game.h"

namespace xq {

namespace {

// A shortcut game (--level N, --match R): what the level map or the room selection would set
// before they load the table; parseAppOptions has checked the values. Level 0 is the level the
// editor saved, played as an endgame. False without one.
bool chooseGame(const AppOptions& options, Exchange& x, TableOptions& table) {
    if (options.option("level").empty() && options.option("match").empty()) return false;
    if (std::string level = options.option("level"); !level.empty()) {
        int n = std::atoi(level.c_str());
        table.IsEditor = n == 0;
        x.CanJuNum = n > 0 ? n : 1;
        x.CanJuMap = Exchange::GetCanJuMap(x.CanJuNum);
        x.Level = 5;
    } else {
        x.CanJuNum = 0;
        x.Level = std::atoi(options.option("match").c_str());
        x.Num = RoomStake(x.Level);
    }
    return true;
}

}  // namespace

void RegisterScenes(Engine& engine, const AppOptions& options) {
    AppContext& ctx = AppContext::of(engine);
    ctx.instance.App().platform = options.platform;
    // Start-up ends at home, or at the table of a shortcut game.
    std::string afterStart = options.option("level").empty() && options.option("match").empty()
                                 ? ""
                                 : ctx.sceneNames.GAME;
    engine.behaviours().add("GameController",
                            [afterStart] { return std::make_unique<GameController>(afterStart); });
    engine.scenes().add("start", "start");
    registerShellBehaviours(engine.behaviours());
    registerDemoScene(engine);
    std::shared_ptr<TableOptions> table = registerTable(engine);
    // The table's default choice (room 1) for a table opened directly with --scene.
    if (!chooseGame(options, ctx.exchange, *table)) {
        ctx.exchange.Level = 1;
        ctx.exchange.Num = RoomStake(1);
    }
    registerMenus(engine);
    // The persistent objects every scene keeps: key monitor, locker, sound.
    engine.templates().instantiate("noDestroy");
    ctx.locker.init();
    engine.templates().instantiate("audio");
}

const char* DefaultScene() {
    return "start";
}

AssetNames RegisteredAssetNames() {
    AssetNames names;
    names.sounds = {"button", "select",  "dou",     "put",     "chi",     "chi2",
                    "error",  "win",     "lose",    "time",    "danger",  "di",
                    "bgm",    "effect2", "effect3", "effect4", "effect5", "effect6"};
    names.sprites = {"chess_bg_red", "chess_bg_black", "chess_hold_red",   "chess_hold_black",
                     "shadow",       "shadwo2",        "chess_step_green", "chess_step_red",
                     "head20",       "rank7",          "res3_cj_w",        "res3_cj_l",
                     "res3_cj_r"};
    for (int k = 0; k < static_cast<int>(XQ::ChessName::NONE); ++k)
        for (XQ::Player colour : {XQ::Player::RED, XQ::Player::BLACK})
            names.sprites.insert("chess_" + XQ::LowerName(static_cast<XQ::ChessName>(k)) + "_" +
                                 XQ::LowerName(colour));
    for (int i = 1; i <= 7; ++i) names.sprites.insert("rank" + std::to_string(i));
    names.templates = {"chess",     "blank",     "dot",       "step",           "num",
                       "toast",     "audio",     "noDestroy", "PanelAnimation", "PanelPrivacy",
                       "PanelBack", "PanelWarn", "PanelWeb"};
    names.templates.merge(HostSession::templateNames());
    names.merge(MenuAssetNames());
    return names;
}

}  // namespace xq
