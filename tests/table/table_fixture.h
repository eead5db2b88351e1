// A headless game table on the virtual clock: the persistent audio node, the table's behaviours,
// the fixture levels of tests/data/levels, and a computer whose pause is only recorded.
//   canju101 mate in one (two chariots), canju102 mate in two, canju103 a capture, canju104
//   the black general en prise, canju105 red in check with one legal move, canju106 a
//   double-cannon finish, canju107 black's chariot attacking red's general, canju108/110
//   letter cases, canju109 black without a move, canju111 red takes the general with its
//   general's only shield, canju113 two chariots against two horses, canju114 two black
//   soldiers (and an advisor) that red's chariots can both take, canju120.. broken files.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ai/ai.h"
#include "engine/driver.h"
#include "shell/app_context.h"
#include "shell/layout.h"
#include "table/panel_animation.h"
#include "table/panel_game.h"

namespace xqtest {
using namespace xq;

inline std::string sq(int x, int y) {
    return "game/content/board/" + std::to_string(x) + " " + std::to_string(y);
}

class TableTest : public ::testing::Test {
protected:
    void SetUp() override {
        pauses.clear();
        mainThread = std::this_thread::get_id();
        pause = [this](std::chrono::milliseconds ms) {
            pauses.push_back(ms);
            searchThread = std::this_thread::get_id();
        };
    }
    void TearDown() override { setLogSink({}); }

    // Opens the table for endgame level n, or a match in room 1 when n is 0.
    void open(int level) {
        DriverOptions o;
        o.config.assetsDir = XQ_ASSETS_DIR;
        o.setup = [this, level](Engine& e) {
            Exchange& x = AppContext::of(e).exchange;
            x.CanJuNum = level;
            x.Level = level > 0 ? 5 : 1;
            registerShellBehaviours(e.behaviours());
            auto table = registerTable(e);
            table->IsEditor = editor;
            table->replySeed = 1;  // the same opening reply in every run
            table->readySeed = 1;
            table->pause = [this](std::chrono::milliseconds ms) { pause(ms); };
            if (configureTable) configureTable(*table);
            e.resources().addDir(std::string(XQ_TEST_DATA_DIR) + "/levels");
            e.templates().instantiate("audio");
            if (beforeScene) beforeScene(e);
        };
        o.scene = "game";
        d.reset();
        d = std::make_unique<Driver>(std::move(o));
        d->frames(2);
        game = d->find("game")->getBehaviour<PanelGame>();
        // A match starts once the ready screen has presented the opponent.
        if (level == 0 && waitForReady) {
            d->runUntil(
                [&] { return !d->find("PanelReady") && !d->find("redmove") && !d->find("toast"); },
                10);
            audio().played.clear();
        }
    }

    RecordingAudio& audio() { return static_cast<RecordingAudio&>(d->engine().audio()); }
    int count(const std::string& clip) {
        int n = 0;
        for (auto& c : audio().played) n += c == clip;
        return n;
    }
    Chess* at(int x, int y) { return game->chessAt(x, y); }
    Exchange& ex() { return AppContext::of(d->engine()).exchange; }
    std::string toastText() {
        Node* t = d->find("toast/content/info");
        return t && t->text() ? t->text()->value : "";
    }
    size_t dots() { return d->find("game/content/board/hint/dots")->childCount(); }

    // Steps frames until pred holds, noting the word of every overlay that opens.
    bool playUntil(const std::function<bool()>& pred, double limit = 20) {
        return d->runUntil(
            [&] {
                Node* p = d->find("PanelAnimation");
                if (p && p != lastOverlay.get()) {
                    lastOverlay = p;
                    Node* w = p->find("Anim/word");
                    overlays.push_back(w && w->text() ? w->text()->value : "(closed)");
                }
                return pred();
            },
            limit);
    }
    bool playToEnd(double limit = 30) {
        return playUntil([&] { return game->isDone(); }, limit);
    }
    bool playerToMove() { return !game->isPlaying() && !game->isDone(); }
    // Taps from and to, then plays until red may move again or the game is over.
    void move(int fx, int fy, int tx, int ty) {
        ASSERT_TRUE(d->tap(sq(fx, fy))) << "from " << fx << " " << fy;
        ASSERT_TRUE(d->tap(sq(tx, ty))) << "to " << tx << " " << ty;
    }

    std::unique_ptr<Driver> d;
    PanelGame* game = nullptr;
    // What the next table opened is set up with: the level editor's flag, the computer's pause.
    bool editor = false;
    bool waitForReady = true;
    AI::Sleeper pause;
    std::function<void(TableOptions&)> configureTable;
    // Tables opened after this answer rewarded videos with videoResult at once ("" leaves the
    // video open), counting them in videos.
    void scriptVideos() {
        configureTable = [this](TableOptions& t) {
            t.showVideo = [this](Node*, std::function<void(std::string)> done) {
                ++videos;
                if (!videoResult.empty()) done(videoResult);
            };
        };
    }
    int videos = 0;
    std::string videoResult = "SHOW";
    std::function<void(Engine&)> beforeScene;
    std::vector<std::chrono::milliseconds> pauses;
    std::thread::id mainThread, searchThread;
    std::vector<std::string> overlays;
    NodeRef lastOverlay;
};

}  // namespace xqtest
