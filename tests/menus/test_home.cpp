// The home screen headless: the player display, the quick start's choice of room or map page,
// the settings drawer and its switches, the account removal, the automatic sign-in check and
// the double back press. The other screens are stand-ins here; a dialog another part of the
// game builds counts as asked for when it opens, or when its opening was attempted (logged).
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>

#include "account/constant_value.h"
#include "account/user_info.h"
#include "engine/driver.h"
#include "engine/sdl_renderer.h"
#include "menus/panel_home.h"
#include "menus/register_menus.h"
#include "shell/app_context.h"
#include "shell/audio_manager.h"
#include "shell/layout.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace xqtest {
using namespace xq;
namespace {

namespace fs = std::filesystem;

// Each name serves as the suffix of a stub template file, as the name of that template's root node
// and as the scene name. at() relies on the last two being equal.
const char* const kStandIns[] = {"select", "select2", "select3", "toplist", "game"};

// Builds a home screen on a headless Driver. open() may run several times in one test, and each
// run replaces d, so nodes, the account reference and the renderer pointer taken from the earlier
// driver must not be used afterwards. The stub folder and the log stay for the whole test.
class Home : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink holds this, so TearDown has to replace it before the fixture dies. The lock
        // lets a line arrive on one thread while asked() or forgetLog() runs on another.
        setLogSink([this](LogLevel, const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            log += line + "\n";
        });
        // Each stand-in scene is a bare node named after its scene.
        for (const char* s : kStandIns)
            std::ofstream(fs::path(stubs.path()) / (std::string("stub_") + s + ".json"))
                << "{\"name\": \"" << s << "\"}";
    }
    void TearDown() override {
        // The driver goes first, while the sink and the log can still take what its shutdown
        // writes. Left to the destructor it would outlive log and logMutex, because members are
        // destroyed in reverse order of declaration.
        d.reset();
        setLogSink({});
    }

    // Opens home for a player; prepare runs once the account exists, before the scene.
    void open(const std::function<void(UserInfo&)>& prepare = {}, const std::string& server = "") {
        DriverOptions o;
        o.config.assetsDir = XQ_ASSETS_DIR;
        // The lambda borrows prepare and server by reference, so it has to run before open()
        // returns.
        o.setup = [&](Engine& e) {
            // A test that draws sets render before open(). The engine takes ownership of the
            // renderer and the fixture keeps a plain pointer for shot(). Without render that
            // pointer is null.
            if (render) {
                auto r = std::make_unique<SdlRenderer>(e);
                renderer = r.get();
                e.setRenderer(std::move(r));
            }
            registerShellBehaviours(e.behaviours());
            registerAudioBehaviours(e.behaviours());
            registerMenus(e);
            e.templates().addDir(stubs.path());
            // Comes after registerMenus so that a scene the menus registered keeps its own
            // template, and a bare one is added just for the names still missing.
            for (const char* s : kStandIns)
                if (!e.scenes().find(s)) e.scenes().add(s, std::string("stub_") + s);
            e.templates().instantiate("noDestroy");
            AppContext& ctx = AppContext::of(e);
            ctx.locker.init();
            e.templates().instantiate("audio");
            Node* state = e.root()->addChild("AppState");
            // Persistent, so the account outlives scene changes and user() still works once home
            // has given way to another scene.
            state->setPersistent(true);
            UserInfo::Config c;
            c.serverUrl = server;
            auto* u = state->addBehaviour<UserInfo>(c);
            ctx.instance.Init(state, "toast");
            ctx.instance.App().isAlert = false;  // the identity prompt is answered
            // The default player: 1000 beans, enough for room 2 of the quick start, with both
            // match tools (pool 0) topped up.
            u->entity.result = "ok";
            u->entity.user.unionid = "u-1";
            u->entity.user.nickname = "棋友";
            u->entity.user.dou1 = 1000;
            u->SaveGameTool(ConstantValue::GAME_RETRY, 9, 0);
            u->SaveGameTool(ConstantValue::GAME_HINT, 9, 0);
            // Runs after the defaults above, so whatever a test sets here replaces them.
            if (prepare) prepare(*u);
        };
        o.scene = "home";
        // On a second open() the new driver is fully built before the assignment destroys the old
        // one, so the two overlap for a moment.
        d = std::make_unique<Driver>(std::move(o));
        d->frames(2);
    }

    UserInfo& user() { return AppContext::of(d->engine()).instance.User(); }
    Exchange& ex() { return AppContext::of(d->engine()).exchange; }
    // A missing node and a node without text both give "?", so a wrong path shows up as a failed
    // comparison instead of a null dereference.
    std::string text(const std::string& path) {
        Node* n = d->find(path);
        return n && n->text() ? n->text()->value : "?";
    }
    std::string sprite(const std::string& path) {
        Node* n = d->find(path);
        return n && n->sprite() ? n->sprite()->name : "?";
    }
    // Hidden parents count as hidden too. A path that finds nothing also gives false, so an
    // EXPECT_FALSE on it passes even when the path is mistyped.
    bool shown(const std::string& path) {
        Node* n = d->find(path);
        return n && n->activeInHierarchy();
    }
    std::string toast() { return text("toast/content/info"); }
    // The dialog is open, or opening it was attempted while this game has no such template.
    bool asked(const std::string& dialog) {
        std::lock_guard<std::mutex> lock(logMutex);
        // The match is on the exact wording of the log line, so a change to that message has to be
        // made here as well.
        return d->find(dialog) || log.find("no dialog \"" + dialog + "\"") != std::string::npos;
    }
    // The log gathers lines across several open() calls. Without clearing it, a dialog asked for
    // in one case would still count as asked for in the next.
    void forgetLog() {
        std::lock_guard<std::mutex> lock(logMutex);
        log.clear();
    }
    // Frames run until the account has no request in flight (answers take real time).
    bool answered() {
        // Frames run between the checks so that the game goes on while the request is under way.
        // The result is false if the deadline passes first.
        return WaitUntil([&] { return user().pendingRequests() == 0; }, WAIT_DEADLINE,
                         [&] { d->frames(1); });
    }
    void openDrawer() {
        // Menu is a toggle, so tapping it with the drawer already open would close it. A failed
        // ASSERT here leaves this helper but not the calling test.
        if (!shown("home/down/menu/ban")) ASSERT_TRUE(d->tap("home/down/menu"));
    }
    // Needs both halves: the new scene's root is there and home is gone, so a scene merely laid
    // over home does not count.
    bool at(const std::string& scene) { return d->find(scene) && !d->find("home"); }

    // Drawn offscreen and saved under the build folder; a sprite the book lacks fails.
    void shot(const std::string& name) {
        // Needs a driver opened with render set, since the next check reads the renderer.
        ASSERT_TRUE(d->screenshot(fs::path(XQ_BUILD_DIR) / "screenshots" / name)) << name;
        EXPECT_EQ(renderer->placeholderCount(), 0u) << name;
    }

    bool render = false;
    // Owned by the engine inside d and valid until d is reset or replaced.
    SdlRenderer* renderer = nullptr;
    TempDir stubs{"xq-home-stubs"};
    std::unique_ptr<Driver> d;
    // Guards log.
    std::mutex logMutex;
    std::string log;
};

TEST_F(Home, ShowsThePlayerAndFollowsTheRecord) {
    open([](UserInfo& u) {
        u.entity.user.nickname = "象棋少年";
        u.entity.user.headimgurl = "7";
        u.entity.user.dou1 = 12345678;
        u.entity.user.dou2 = 42;
        u.entity.user.win = 60;
    });
    EXPECT_EQ(text("home/top/player/name"), "象棋少年");
    EXPECT_EQ(sprite("home/top/player/icon"), "head7");
    // Large amounts are cut to whole units of 万 (10,000), not rounded: 12345678 / 10000 is
    // 1234.5678 and shows as 1234.
    EXPECT_EQ(text("home/top/dou1/num"), "1234万");
    EXPECT_EQ(text("home/top/dou2/num"), "42");
    // The expected sprite comes from the same rank function, so this checks that 60 wins reach the
    // title, not where the rank limits lie.
    EXPECT_EQ(sprite("home/top/player/title"), Exchange::GetPlayerRank(60));
    EXPECT_TRUE(shown("home/middle/cadpa"));
    EXPECT_EQ(text("home/middle/offline/num"), "0/500");
    EXPECT_FALSE(shown("home/middle/offline/dot"));
    // Home shows what the account's answers bring, not whatever the record holds each frame.
    user().entity.user.dou1 = 999;
    user().entity.user.headimgurl = "https://example.invalid/a.png";
    d->frames(2);
    EXPECT_EQ(text("home/top/dou1/num"), "1234万");
    // Delivers the account's event by hand, with no server. The new values must show at once, as
    // no frame runs before the checks.
    user().list.deliver("GetAllInfo", true);
    EXPECT_EQ(text("home/top/dou1/num"), "999");
    EXPECT_EQ(sprite("home/top/player/icon"), "https://example.invalid/a.png");
    // A web address is kept as the sprite's name, with a built-in head to fall back on.
    EXPECT_EQ(d->find("home/top/player/icon")->sprite()->fallback, "head1");
}

// A claim's new balance reaches the counter with its beans, and the offline count it spent
// goes from home at once.
TEST_F(Home, TheCounterMovesWhenTheBeansLandAndTheOfflineCountEmpties) {
    LoopbackServer server([](httplib::Server& s) {
        s.Get("/chess/offlineinfo", [](const httplib::Request&, httplib::Response& res) {
            // The new balance is the default 1000 beans plus the 100 offline beans set below.
            res.set_content(R"({"result":"ok","user":{"unionid":"u-1","dou1":1100}})",
                            "application/json");
        });
    });
    open([](UserInfo& u) { u.values().offlineSum = 100; }, server.url());
    EXPECT_TRUE(answered());
    EXPECT_EQ(text("home/middle/offline/num"), "100/500");
    EXPECT_TRUE(shown("home/middle/offline/dot"));
    ASSERT_TRUE(d->tap("home/middle/offline"));
    d->advance(1);                                          // the dialog has grown
    ASSERT_TRUE(d->tap("PanelOffline/Content/buttonBox"));  // no video
    ASSERT_TRUE(d->tap("PanelOffline/Content/buttonOff"));
    // The answer takes real time, so frames run until the result pop-up appears. The offline count
    // must already be back to 0 by then, while the bean counter still shows the old balance.
    ASSERT_TRUE(
        WaitUntil([&] { return shown("PanelOffline/pop"); }, WAIT_DEADLINE, [&] { d->frames(1); }));
    EXPECT_EQ(text("home/middle/offline/num"), "0/500");
    EXPECT_FALSE(shown("home/middle/offline/dot"));
    d->frames(2);
    EXPECT_EQ(text("home/top/dou1/num"), "1000") << "the beans are still on their way";
    // Two seconds of game time bring the beans to the counter, which then moves from 1000 to 1100.
    d->advance(2);
    EXPECT_EQ(text("home/top/dou1/num"), "1100");
    ASSERT_TRUE(d->tap("PanelOffline/pop/content/close"));
    d->frames(2);
    // Closing the pop-up must not add the claim a second time.
    EXPECT_EQ(text("home/top/dou1/num"), "1100");
    EXPECT_EQ(text("home/middle/offline/num"), "0/500");
}

TEST_F(Home, QuickStartChoosesTheRoomOrTheMapPage) {
    struct Case {
        int dou1, win, type, canju;
        std::string label;
        int level, stake, map;  // room and stake for a match, map page for an endgame
        const char* scene;
    };
    // The rows sit on both sides of the limits. Matches: 999 beans give room 1, 1000 room 2, 1500
    // room 3, and 3000 gives room 4 only with 10 wins, since 9 wins stay in room 3. Endgames: a
    // map page holds 25, so canju 25 is page 1, 26 is page 2 and 76 is page 4. Labels are compared
    // exactly, including their mix of ASCII and full-width closing brackets.
    const Case cases[] = {
        {999, 50, 0, 0, "(竞技-新手上路）", 1, 500, 0, "game"},
        {1000, 0, 0, 0, "(竞技-高手过招）", 2, 1000, 0, "game"},
        {1499, 0, 0, 0, "(竞技-高手过招）", 2, 1000, 0, "game"},
        {1500, 0, 0, 0, "(竞技-强者对决）", 3, 1500, 0, "game"},
        {3000, 9, 0, 0, "(竞技-强者对决）", 3, 1500, 0, "game"},
        {3000, 10, 0, 0, "(竞技-神仙打架)", 4, 3000, 0, "game"},
        {100, 0, 1, 25, "(残局-经典棋局）", 5, 0, 1, "select3"},
        {100, 0, 1, 26, "(残局-怡情雅趣）", 5, 0, 2, "select3"},
        {100, 0, 1, 50, "(残局-怡情雅趣）", 5, 0, 2, "select3"},
        {100, 0, 1, 75, "(残局-攻伐杀着）", 5, 0, 3, "select3"},
        {100, 0, 1, 76, "(残局-金戈铁马)", 5, 0, 4, "select3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dou1) + " beans, " + std::to_string(c.win) + " wins, canju " +
                     std::to_string(c.canju));
        open([&](UserInfo& u) {
            u.entity.user.dou1 = c.dou1;
            u.entity.user.win = c.win;
            u.entity.user.canju = c.canju;
            u.SaveGameType(c.type);
        });
        // An endgame leaves the room choice of the last match alone.
        ex().Level = 5;
        // No match row expects level 5 or stake 0, so finding them after the tap proves an endgame
        // left them alone, and a match must have overwritten both.
        ex().Num = 0;
        d->frames(1);
        EXPECT_EQ(text("home/middle/quick/num"), c.label);
        ASSERT_TRUE(d->tap("home/middle/quick"));
        d->frames(2);
        EXPECT_TRUE(at(c.scene));
        EXPECT_EQ(ex().Level, c.level);
        EXPECT_EQ(ex().Num, c.stake);
        // A match has to clear the endgame number, so that the table does not start from an
        // endgame.
        if (c.type == 0) EXPECT_EQ(ex().CanJuNum, 0);
        if (c.map) EXPECT_EQ(ex().CanJuMap, c.map);
    }
}

TEST_F(Home, QuickStartBelowTheSmallestStakeOffersFreeBeans) {
    // The smallest stake is 500, so 499 is the last amount that must be turned away.
    for (int beans : {0, 499}) {
        SCOPED_TRACE(beans);
        forgetLog();
        open([&](UserInfo& u) { u.entity.user.dou1 = beans; });
        ASSERT_TRUE(d->tap("home/middle/quick"));
        d->frames(2);
        EXPECT_TRUE(asked("PanelFree"));
        EXPECT_TRUE(d->find("home")) << "the game is not entered";
        EXPECT_FALSE(d->find("game"));
    }
    // 500 beans are enough for room 1.
    forgetLog();
    open([](UserInfo& u) { u.entity.user.dou1 = 500; });
    ASSERT_TRUE(d->tap("home/middle/quick"));
    d->frames(2);
    EXPECT_FALSE(asked("PanelFree"));
    EXPECT_TRUE(at("game"));
}

TEST_F(Home, ButtonsOpenTheirScreensAndDialogs) {
    struct Case {
        const char* item;
        const char* scene;   // loaded, or
        const char* dialog;  // asked for
    };
    // Each row fills either scene or dialog and leaves the other null, which skips that check.
    // Home is opened afresh per row because a tap may have left it.
    const Case cases[] = {
        {"home/middle/start", "select", nullptr},  {"home/middle/can", "select2", nullptr},
        {"home/down/toplist", "toplist", nullptr}, {"home/down/sign", nullptr, "PanelSign"},
        {"home/middle/pan", nullptr, "PanelSpin"}, {"home/middle/offline", nullptr, "PanelOffline"},
        {"home/top/player", nullptr, "PanelInfo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        forgetLog();
        open();
        ASSERT_TRUE(d->tap(c.item));
        d->frames(2);
        if (c.scene) EXPECT_TRUE(at(c.scene));
        if (c.dialog) EXPECT_TRUE(asked(c.dialog));
    }
    // Announced, not built: a toast and nothing else.
    open();
    ASSERT_TRUE(d->tap("home/down/qipu"));
    d->frames(2);
    EXPECT_EQ(toast(), "正在加快制作中");
    EXPECT_TRUE(d->find("home"));
}

TEST_F(Home, TheSignInDotSaysWhetherSomethingIsLeftToClaim) {
    struct Case {
        const char* payload;  // what the sign-in dialog closes with
        bool dot;
    };
    // One home serves all three payloads, so the dot has to go on, off and on again. A fresh home
    // per case would miss a dot that never changes back.
    for (Case c : {Case{"0", true}, Case{"1", false}, Case{"0", true}}) {
        SCOPED_TRACE(c.payload);
        if (!d) open();
        ASSERT_TRUE(d->tap("home/down/sign"));
        d->frames(2);
        Node* sign = d->find("PanelSign");
        ASSERT_TRUE(sign);
        // Closes the dialog directly with the chosen payload, so no server or real sign-in is
        // needed.
        sign->getBehaviour<PanelBase>()->closeWith(std::string(c.payload));
        d->frames(2);
        EXPECT_EQ(shown("home/down/sign/dot"), c.dot);
    }
}

TEST_F(Home, TheDrawerOpensWithMenuAndClosesOnAnyOtherTap) {
    open();
    const std::string ban = "home/down/menu/ban";
    EXPECT_FALSE(shown(ban));
    ASSERT_TRUE(d->tap("home/down/menu"));
    EXPECT_TRUE(shown(ban));
    ASSERT_TRUE(d->tap("home/down/menu"));
    EXPECT_FALSE(shown(ban)) << "menu toggles";
    ASSERT_TRUE(d->tap("home/down/menu"));
    d->tapAt({-4.6f, 3.4f});  // empty screen
    EXPECT_FALSE(shown(ban));
    ASSERT_TRUE(d->tap("home/down/menu"));
    // A tap on another button closes the drawer as well, and here home stays.
    ASSERT_TRUE(d->tap("home/down/reward"));
    EXPECT_FALSE(shown(ban));
    EXPECT_TRUE(d->find("home"));
}

TEST_F(Home, SoundSwitchesShowAndPersist) {
    open();
    const std::string content = "home/down/menu/ban/content/";
    // sprite() does not look at visibility, so the switches can be read while the drawer is still
    // closed.
    EXPECT_EQ(sprite(content + "effect"), "effect1");
    EXPECT_EQ(sprite(content + "bg"), "bg1");
    ASSERT_TRUE(d->tap("home/down/menu"));
    ASSERT_TRUE(d->tap(content + "effect"));
    ASSERT_TRUE(d->tap(content + "bg"));
    EXPECT_EQ(sprite(content + "effect"), "effect0");
    EXPECT_EQ(sprite(content + "bg"), "bg0");
    KeyValueStore& store = d->engine().store();
    // The default of -1 is neither switch value, so a key that was never written fails the check.
    EXPECT_EQ(store.getInt(ConstantValue::APP_EFFECT, -1), 0);
    EXPECT_EQ(store.getInt(ConstantValue::APP_BG, -1), 0);
    // Home again shows the switches as they were left.
    d->loadScene("home");
    d->frames(2);
    EXPECT_EQ(sprite(content + "effect"), "effect0");
    EXPECT_EQ(sprite(content + "bg"), "bg0");
    // The reloaded home starts with its drawer closed, so it has to be opened again before the
    // switch can be tapped.
    ASSERT_TRUE(d->tap("home/down/menu"));
    ASSERT_TRUE(d->tap(content + "effect"));
    EXPECT_EQ(sprite(content + "effect"), "effect1");
    EXPECT_EQ(store.getInt(ConstantValue::APP_EFFECT, -1), 1);
}

TEST_F(Home, FeedbackIsANoticeThatClosesItself) {
    open();
    ASSERT_TRUE(d->tap("home/down/menu"));
    ASSERT_TRUE(d->tap("home/down/menu/ban/content/feedback"));
    d->frames(2);
    ASSERT_TRUE(d->find("PanelWx"));
    ASSERT_TRUE(d->tap("PanelWx/content/sure"));
    d->frames(2);
    EXPECT_FALSE(d->find("PanelWx"));
    EXPECT_TRUE(d->find("home"));
}

TEST_F(Home, AccountRemovalAsksTheServerThenQuitsWhateverTheAnswer) {
    struct Case {
        const char* answer;
        int status;
        bool cleared;  // the local clean-up follows a confirmation only
    };
    const Case cases[] = {{"{\"result\":\"ok\"}", 200, true}, {"{\"error\":\"down\"}", 500, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Atomic because the server's handler raises it while the test reads it.
        std::atomic<int> asked{0};
        LoopbackServer server([&](httplib::Server& s) {
            s.Get("/chess/userout", [&](const httplib::Request& req, httplib::Response& res) {
                ++asked;
                EXPECT_EQ(req.get_param_value("uid"), "u-1");
                res.status = c.status;
                res.set_content(c.answer, "application/json");
            });
        });
        open({}, server.url());
        ASSERT_TRUE(d->tap("home/down/menu"));
        ASSERT_TRUE(d->tap("home/down/menu/ban/content/out"));
        d->frames(2);
        // "取消" keeps the account.
        ASSERT_TRUE(d->tap("PanelOut/content/cancel"));
        d->frames(2);
        EXPECT_FALSE(d->engine().quitRequested());
        // Opens the drawer only if cancelling the dialog left it closed.
        openDrawer();
        ASSERT_TRUE(d->tap("home/down/menu/ban/content/out"));
        d->frames(2);
        ASSERT_TRUE(d->tap("PanelOut/content/sure"));
        EXPECT_TRUE(WaitUntil([&] { return d->engine().quitRequested(); }, WAIT_DEADLINE,
                              [&] { d->frames(1); }));
        // Exactly one request: the cancelled attempt sent none, and the confirmed one was not
        // repeated.
        EXPECT_EQ(asked.load(), 1);
        // The stored value "none" is the trace of the local clean-up. The comparison gives a bool,
        // which must be true after the 200 answer and false after the 500, although the game quits
        // in both cases.
        EXPECT_EQ(d->engine().store().getString(ConstantValue::USER_SEX, "") == "none", c.cleared);
        // The server and the counter belong to this round of the loop and end with it, so the
        // driver that talks to them has to go first.
        d.reset();
    }
}

TEST_F(Home, TheWebPagesOpenInTheViewAndCloseBackToHome) {
    open();
    AppContext::of(d->engine()).instance.App().PKNAME = "com.example.chess";
    for (const char* item : {"user", "privacy"}) {
        SCOPED_TRACE(item);
        openDrawer();
        ASSERT_TRUE(d->tap(std::string("home/down/menu/ban/content/") + item));
        d->frames(2);
        auto* home = d->find("home")->getBehaviour<PanelHome>();
        ASSERT_TRUE(home->webViewGO);
        EXPECT_TRUE(home->isWebview);
        // The back key belongs to the page while it is open: home does not count it.
        d->back();
        // Two presses with no time between them would quit from plain home, so no quit here shows
        // that the page held them back.
        d->back();
        EXPECT_FALSE(d->engine().quitRequested());
        home->webViewGO->getBehaviour<PanelBase>()->closeWith(std::string("action"));
        d->frames(2);
        EXPECT_FALSE(home->isWebview);
        // Both the flag and the node pointer must be cleared, or the second page and home's own
        // back key would find a page still open.
        EXPECT_FALSE(home->webViewGO);
    }
}

TEST_F(Home, BackTwiceWithinASecondQuits) {
    struct Case {
        double gap;
        bool quits;
    };
    // One gap lies inside the second and one outside. After 1.2 seconds the second press counts as
    // a new first press and does not quit.
    for (Case c : {Case{0.5, true}, Case{1.2, false}}) {
        SCOPED_TRACE(c.gap);
        open();
        d->back();
        EXPECT_EQ(toast(), "再按一次返回退出");
        EXPECT_FALSE(d->engine().quitRequested());
        d->advance(c.gap);
        d->back();
        EXPECT_EQ(d->engine().quitRequested(), c.quits);
    }
    // The press that closes the drawer is the first of the two.
    open();
    ASSERT_TRUE(d->tap("home/down/menu"));
    d->back();
    EXPECT_FALSE(shown("home/down/menu/ban"));
    EXPECT_FALSE(d->engine().quitRequested());
    // No time passes after the press that closed the drawer, so this one falls within the second
    // and quits.
    d->back();
    EXPECT_TRUE(d->engine().quitRequested());
}

TEST_F(Home, DrawnWithTheDrawerClosedAndOpenAndItsDialogs) {
    // Has to come before open(), which is where the renderer is created.
    render = true;
    open([](UserInfo& u) {
        u.entity.user.headimgurl = "12";
        u.entity.user.dou1 = 3500;
        u.entity.user.win = 12;
    });
    d->advance(0.5);
    shot("home.png");
    ASSERT_TRUE(d->tap("home/down/menu"));
    d->advance(0.3);
    shot("home_drawer.png");
    ASSERT_TRUE(d->tap("home/down/menu/ban/content/out"));
    d->advance(0.5);
    shot("home_out.png");
    ASSERT_TRUE(d->tap("PanelOut/content/cancel"));
    // There is no menu tap here: this relies on the drawer still being open after the dialog was
    // cancelled.
    ASSERT_TRUE(d->tap("home/down/menu/ban/content/feedback"));
    d->advance(0.5);
    shot("home_feedback.png");
}

// The sign-in calendar the server sends: one entry per day.
std::string signAnswer(const std::string& days) {
    // days is placed in the array as it is, so it must be JSON objects separated by commas. The
    // balance of 1000 matches the default player, so the answer does not change it.
    return "{\"result\":\"ok\",\"user\":{\"unionid\":\"u-1\",\"nickname\":\"棋友\",\"dou1\":1000},"
           "\"sign\":[" +
           days + "]}";
}

TEST_F(Home, SignInOpensByItselfWhenSomethingIsDue) {
    struct Case {
        const char* name;
        std::string days;
        bool opens;
    };
    // Two things make the dialog due: today's entry is not signed, or a signed day has a bonus
    // left. isAdd "0" alone is not enough, since day 3 opens with it and day 2 does not. In the
    // last row day 6 is unsigned but not marked as today, so nothing is due.
    const Case cases[] = {
        {"today unsigned", R"({"days":1,"isSign":"1","isAdd":"0"},{"days":2,"isToday":"1"})", true},
        {"day 3 bonus left", R"({"days":3,"isSign":"1","isAdd":"0"})", true},
        {"day 2 signed", R"({"days":2,"isSign":"1","isAdd":"0","isToday":"1"})", false},
        {"bonus taken", R"({"days":5,"isSign":"1","isAdd":"1"},{"days":6,"isSign":"0"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server([&](httplib::Server& s) {
            s.Get("/chess/signinfo", [&](const httplib::Request&, httplib::Response& res) {
                res.set_content(signAnswer(c.days), "application/json");
            });
        });
        forgetLog();
        open({}, server.url());
        // Nothing is tapped: home sends the sign-in request by itself, and this waits for that
        // answer.
        EXPECT_TRUE(answered());
        d->frames(2);
        EXPECT_EQ(asked("PanelSign"), c.opens);
        EXPECT_EQ(shown("home/down/sign/dot"), c.opens);
        d.reset();
    }
}

// A dialog that waits for the server says when it did not answer, and asks again on a tap.
TEST_F(Home, TheSignInAndTheWheelSayTheServerIsAwayAndAskAgain) {
    const struct Case {
        const char* button;
        const char* dialog;
        const char* path;
    } cases[] = {{"home/down/sign", "PanelSign", "/chess/signinfo"},
                 {"home/middle/pan", "PanelSpin", "/chess/spininfo"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        // Switched by the test while the server's handler reads it, hence atomic.
        std::atomic<bool> away{true};
        LoopbackServer server([&](httplib::Server& s) {
            s.Get(c.path, [&](const httplib::Request&, httplib::Response& res) {
                if (away) {
                    res.status = 502;
                    return;
                }
                // Both paths get the same answer, because the test looks at whether the dialog
                // recovers and not at its contents. Day 1 is signed with its bonus taken, so
                // nothing is due.
                res.set_content(signAnswer(R"({"days":1,"isSign":"1","isAdd":"1"})"),
                                "application/json");
            });
        });
        open({}, server.url());
        // Home's own requests must be finished first, so that the wait after the tap is for the
        // dialog's request.
        EXPECT_TRUE(answered());
        ASSERT_TRUE(d->tap(c.button));
        EXPECT_TRUE(answered());
        d->advance(1);
        const std::string net = std::string(c.dialog) + "/Content/net";
        // Of the dialog's three views (network notice, loading and contents) just the notice may
        // show after a failure.
        ASSERT_TRUE(shown(net));
        EXPECT_EQ(text(net + "/info"), "请检查网络");
        EXPECT_FALSE(shown(std::string(c.dialog) + "/Content/loading"));
        EXPECT_FALSE(shown(std::string(c.dialog) + "/Content/all"));
        away = false;
        // The server is back, so the retry must swap the notice for the contents within the same
        // dialog.
        ASSERT_TRUE(d->tap(net + "/retry"));
        EXPECT_TRUE(answered());
        d->frames(2);
        EXPECT_FALSE(shown(net));
        EXPECT_TRUE(shown(std::string(c.dialog) + "/Content/all"));
        d.reset();
    }
}

TEST_F(Home, SignInWaitsWhileADialogIsOpen) {
    // Holds the server's answer back until the test has another dialog open. Declared before the
    // server, so it is still there when the server shuts down.
    Gate release;
    LoopbackServer server([&](httplib::Server& s) {
        s.Get("/chess/signinfo", [&](const httplib::Request&, httplib::Response& res) {
            release.wait();
            // Today's entry with no isSign is due, so on a free home screen this answer would open
            // the dialog.
            res.set_content(signAnswer(R"({"days":1,"isToday":"1"})"), "application/json");
        });
    });
    open({}, server.url());
    ASSERT_TRUE(d->tap("home/down/menu"));
    ASSERT_TRUE(d->tap("home/down/menu/ban/content/feedback"));
    d->frames(2);
    ASSERT_TRUE(d->find("PanelWx"));
    // Clears the log just before the answer is let through, so asked() sees only what that answer
    // caused.
    forgetLog();
    release.open();
    EXPECT_TRUE(answered());
    d->frames(2);
    EXPECT_FALSE(asked("PanelSign"));
    // The dot stays off as well, although the answer says something is due.
    EXPECT_FALSE(shown("home/down/sign/dot"));
    d.reset();
}

}  // namespace
}  // namespace xqtest
