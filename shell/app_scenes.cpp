/*
 * Prepares the engine before a scene runs: picks the game from the options, registers behaviours,
 * the demo scene and the table, then builds the long-lived objects. The choice travels through
 * static fields of Exchange, not through arguments, so it has to be written before a table reads
 * it. RegisteredAssetNames separately lists the sound, sprite and template names in use, building
 * the regular ones by loop.
 */
#include <cstdlib>

#include "host/host_session.h"
#include "shell/app.h"
#include "shell/app_services.h"
#include "shell/demo_scene.h"
#include "shell/exchange.h"
#include "shell/key_monitor.h"
#include "shell/layout.h"
#include "table/panel_game.h"

namespace xq {

namespace {

// Rooms count from 1, so room 3 reads stakes[2], which is 1500. A number outside 1 to 4 gets the
// stake of room 1.
int stakeOf(int room) {
    static const int stakes[] = {500, 1000, 1500, 3000};
    return room >= 1 && room <= 4 ? stakes[room - 1] : 500;
}

// What the level map and the room selection set before they load the table.
void chooseGame(const AppOptions& options) {
    if (std::string level = options.option("level"); !level.empty()) {
        int n = std::atoi(level.c_str());
        // atoi gives 0 for text without a leading number, so such a level, like zero or a negative
        // one, becomes level 1.
        Exchange::CanJuNum = n > 0 ? n : 1;
        // Maps hold 25 levels each: level 25 gives 24 / 25 + 1 = 1 and level 26 gives 25 / 25 + 1
        // = 2.
        Exchange::CanJuMap = (Exchange::CanJuNum - 1) / 25 + 1;
        Exchange::Level = 5;
    } else {
        // A match in room 1 unless another room is asked for: the table is the whole game until
        // the menus arrive.
        std::string room = options.option("match");
        int r = room.empty() ? 1 : std::atoi(room.c_str());
        Exchange::CanJuNum = 0;
        // An unknown room falls back to 1 before the stake is looked up, so match=7 plays in room
        // 1 for 500.
        Exchange::Level = r >= 1 && r <= 4 ? r : 1;
        Exchange::Num = stakeOf(Exchange::Level);
    }
}

}  // namespace

void RegisterScenes(Engine& engine, const AppOptions& options) {
    App::platform = options.platform;
    chooseGame(options);
    registerShellBehaviours(engine.behaviours());
    registerDemoScene(engine);
    registerTable(engine);
    // The persistent objects the start scene will own: key monitor, locker, sound.
    engine.templates().instantiate("noDestroy");
    LockScreen::getInstance();
    engine.templates().instantiate("audio");
}

const char* DefaultScene() {
    return "game";
}

AssetNames RegisteredAssetNames() {
    AssetNames names;
    names.sounds = {"button", "select",  "dou",     "put",     "chi",     "chi2",
                    "error",  "win",     "lose",    "time",    "danger",  "di",
                    "bgm",    "effect2", "effect3", "effect4", "effect5", "effect6"};
    names.sprites = {"chess_bg_red", "chess_bg_black", "chess_hold_red",   "chess_hold_black",
                     "shadow",       "shadwo2",        "chess_step_green", "chess_step_red",
                     "head20",       "rank7",          "res3_cj_w",        "res3_cj_l"};
    // Seven kinds in two colours make fourteen names such as "chess_bing_red".
    for (const char* kind : {"bing", "pao", "che", "ma", "xiang", "shi", "jiang"})
        for (const char* colour : {"red", "black"})
            names.sprites.insert(std::string("chess_") + kind + "_" + colour);
    for (int i = 1; i <= 7; ++i) names.sprites.insert("rank" + std::to_string(i));
    names.templates = {"chess", "blank", "dot",       "step",          "num",
                       "toast", "audio", "noDestroy", "PanelAnimation"};
    names.templates.merge(HostSession::templateNames());
    return names;
}

}  // namespace xq
