// Everything a player can press is there to press: in the whole game against the real server,
// with the desktop host's ads on (banner, native, interstitial), on every screen and dialog at
// rest each visible, interactable node of the panel in front is the topmost hit at its centre
// and near its four corners. An ad, a drawer or a stray node over a button fails it, named.
#include <map>
#include <set>

#include "account/constant_value.h"
#include "shell/key_monitor.h"
#include "tests/e2e/game_launch.h"

namespace xqtest {
using namespace xq;
namespace {

// A 16:9 screen, where the table shows the banner, and a taller one, where it does not.
class Reach : public GameLaunch, public ::testing::WithParamInterface<int> {
protected:
    Reach() {
        settings_ = {{"host_fill_rate", "1"}, {"host_video_seconds", "1"}};
        screen_.height = GetParam();
        screen_.safeArea = {0, 0, 1080, static_cast<float>(GetParam())};
    }
    ~Reach() override {
        stopGame();  // before the server stops
        std::cout << "[ reach    ] " << checked_.size() << " screens and dialogs, " << nodes_
                  << " pressable nodes\n";
    }

    // The part of the screen in world units.
    Rect screenRect() {
        const Screen& s = d_->engine().screen();
        return {-s.viewWidth() / 2, -s.viewHeight() / 2, s.viewWidth(), s.viewHeight()};
    }
    // The visible, interactable nodes with a tap handler under n, with the part of each a finger
    // can reach on screen.
    void pressable(Node* n, std::vector<std::pair<Node*, Rect>>& out) {
        if (!n->activeSelf() || !n->interactable()) return;
        if (n->tapHandler() && !n->screenWide()) {
            Rect r = Engine::reachableRect(n).intersect(screenRect());
            // Scrolled out of its list, or off the screen: not shown, nothing to press.
            if (!r.empty() || n->hitRect().empty()) out.push_back({n, r});
        }
        for (size_t i = 0; i < n->childCount(); ++i) pressable(n->child(i), out);
    }
    // Checks what the panel in front (or the nodes under roots) offers; the label names the
    // screen in the count and in failures.
    void expectReachable(const std::string& label, std::vector<std::string> roots = {}) {
        SCOPED_TRACE(label);
        d_->frames(1);
        std::vector<Node*> under;
        if (roots.empty()) {
            Node* front = context().keys.CurrentReceiver().get();
            ASSERT_NE(front, nullptr) << "no panel has focus";
            under.push_back(front);
            // A screen with no dialog over it: the ads beside it count as well.
            if (front == d_->engine().sceneRoot())
                if (Node* host = d_->find("DesktopHost")) under.push_back(host);
        } else {
            for (const auto& r : roots) {
                Node* n = d_->find(r);
                ASSERT_NE(n, nullptr) << r;
                under.push_back(n);
            }
        }
        std::vector<std::pair<Node*, Rect>> nodes;
        for (Node* n : under) pressable(n, nodes);
        EXPECT_FALSE(nodes.empty()) << "nothing to press";
        for (auto& [n, r] : nodes) {
            if (r.empty()) {
                ADD_FAILURE() << n->path() << ": its tap area is empty";
                continue;
            }
            Vec2 c = r.centre();
            for (Vec2 p : {c, Vec2{c.x - 0.4f * r.w, c.y - 0.4f * r.h},
                           Vec2{c.x + 0.4f * r.w, c.y - 0.4f * r.h},
                           Vec2{c.x - 0.4f * r.w, c.y + 0.4f * r.h},
                           Vec2{c.x + 0.4f * r.w, c.y + 0.4f * r.h}}) {
                Node* top = d_->engine().hitAt(p);
                if (top != n) {
                    ADD_FAILURE() << n->path() << " at (" << p.x << ", " << p.y
                                  << ") is covered by "
                                  << (top ? top->path() : std::string("nothing"));
                    break;
                }
            }
        }
        if (checked_.insert(label).second) nodes_ += static_cast<int>(nodes.size());
    }

    ServerProcess server_{serverDir_.file("s.sqlite")};
    std::set<std::string> checked_;
    int nodes_ = 0;
};

TEST_P(Reach, EveryButtonOfEveryScreenAndDialogIsTheTopmostHitWithTheAdsOn) {
    const bool tall = GetParam() * 9 > 1080 * 16;
    launch(url(server_));
    d_->advance(0.6);
    ASSERT_TRUE(rest("PanelPrivacy"));
    expectReachable("consent");
    ASSERT_TRUE(d_->tap("PanelPrivacy/content/buttonSure"));

    // A first day: the sign-in opens by itself.
    ASSERT_TRUE(rest("PanelSign/Content/all"));
    expectReachable("sign-in");
    ASSERT_TRUE(d_->tap("PanelSign/Content/all/buttonBox"));
    ASSERT_TRUE(d_->tap("PanelSign/Content/all/buttonSign"));
    ASSERT_TRUE(rest("PanelSign/pop"));
    expectReachable("sign-in reward", {"PanelSign/pop"});  // over its dialog, masked
    ASSERT_TRUE(d_->tap("PanelSign/pop/content/close"));
    ASSERT_TRUE(d_->tap("PanelSign/Content/close"));
    ASSERT_TRUE(gone("PanelSign"));
    d_->advance(0.5);
    expectReachable("home");

    // The drawer and the dialogs home opens.
    ASSERT_TRUE(d_->tap("home/down/menu"));
    ASSERT_TRUE(rest("home/down/menu/ban"));
    // The drawer the player opened lies over the middle row; the bottom row stays.
    expectReachable("settings drawer", {"home/down"});
    ASSERT_TRUE(d_->tap("home/down/menu/ban/content/out"));
    ASSERT_TRUE(rest("PanelOut"));
    expectReachable("account removal");
    ASSERT_TRUE(d_->tap("PanelOut/content/cancel"));
    ASSERT_TRUE(gone("PanelOut"));
    ASSERT_TRUE(d_->tap("home/down/menu/ban/content/feedback"));
    ASSERT_TRUE(rest("PanelWx"));
    expectReachable("feedback");
    ASSERT_TRUE(d_->tap("PanelWx/content/cancel"));
    ASSERT_TRUE(gone("PanelWx"));
    ASSERT_TRUE(d_->tap("home/down/menu/ban/content/privacy"));
    ASSERT_TRUE(rest("home/PanelWeb/toolbar/done"));
    expectReachable("privacy page");
    ASSERT_TRUE(d_->tap("home/PanelWeb/toolbar/done"));
    ASSERT_TRUE(gone("home/PanelWeb"));
    ASSERT_TRUE(d_->tap("home/down/menu"));
    ASSERT_TRUE(gone("home/down/menu/ban"));
    for (auto [button, dialog] : {std::pair{"home/middle/pan", "PanelSpin"},
                                  std::pair{"home/middle/offline", "PanelOffline"}}) {
        ASSERT_TRUE(d_->tap(button));
        ASSERT_TRUE(rest(std::string(dialog) + "/Content"));
        expectReachable(dialog);
        ASSERT_TRUE(d_->tap(std::string(dialog) + "/Content/close"));
        ASSERT_TRUE(gone(dialog));
    }
    ASSERT_TRUE(d_->tap("home/top/player"));
    ASSERT_TRUE(rest("PanelInfo"));
    expectReachable("player card");
    ASSERT_TRUE(d_->tap("PanelInfo/Content/close"));
    ASSERT_TRUE(gone("PanelInfo"));
    ASSERT_TRUE(d_->tap("home/down/toplist"));
    ASSERT_TRUE(rest("toplist"));
    expectReachable("leaderboard");
    ASSERT_TRUE(d_->tap("toplist/buttonBack"));

    // An endgame to its end, by the road of the menus; the tools offer on the way.
    ASSERT_TRUE(rest("home"));
    ASSERT_TRUE(d_->tap("home/middle/can"));
    ASSERT_TRUE(rest("select2"));
    expectReachable("categories");
    ASSERT_TRUE(d_->tap("select2/content/g4"));
    ASSERT_TRUE(rest("PanelLock"));
    expectReachable("locked category");
    ASSERT_TRUE(d_->tap("PanelLock/content/cancel"));
    ASSERT_TRUE(gone("PanelLock"));
    ASSERT_TRUE(d_->tap("select2/content/g1"));
    ASSERT_TRUE(rest("select3"));
    expectReachable("level map");
    ASSERT_TRUE(d_->tap("select3/content/1"));
    ASSERT_TRUE(rest("PanelTools/Content"));
    expectReachable("tools offer");
    ASSERT_TRUE(d_->tap("PanelTools/Content/close"));
    ASSERT_TRUE(rest("game/content"));
    expectReachable("endgame table");
    EXPECT_EQ(shownAt("DesktopHost/AdBanner"), !tall) << "a 16:9 table shows the banner";
    ASSERT_TRUE(d_->tap("game/content/board/4 5"));
    ASSERT_TRUE(d_->tap("game/content/board/3 5"));
    ASSERT_TRUE(rest("game/rejoin"));
    expectReachable("endgame won");

    // Leaving shows an interstitial, then the native ad on every screen that has room for it.
    ASSERT_TRUE(d_->tap("game/quit"));
    ASSERT_TRUE(rest("DesktopHost/AdInter"));
    expectReachable("interstitial", {"DesktopHost/AdInter"});
    ASSERT_TRUE(gone("DesktopHost/AdInter"));
    ASSERT_TRUE(rest("select3"));
    expectReachable("level map after a game");
    d_->back();
    ASSERT_TRUE(rest("select2"));
    // Leaving a 16:9 table opens the native ad; the categories have a slot for it.
    if (!tall) EXPECT_TRUE(shownAt("DesktopHost/AdNative"));
    expectReachable("categories with the native ad");
    d_->back();
    ASSERT_TRUE(rest("home"));
    expectReachable("home with the native ad");
    ASSERT_TRUE(d_->tap("home/down/menu"));
    ASSERT_TRUE(rest("home/down/menu/ban"));
    expectReachable("settings drawer over the native ad", {"home/down"});
    ASSERT_TRUE(d_->tap("home/down/menu"));
    ASSERT_TRUE(gone("home/down/menu/ban"));

    // A match: the ready screen, the table, the resignation, the results, the summary.
    ASSERT_TRUE(d_->tap("home/middle/start"));
    ASSERT_TRUE(rest("select"));
    expectReachable("rooms with the native ad");
    ASSERT_TRUE(d_->tap("select/content/g4"));
    // Room 4 asks for more beans than a new player has.
    ASSERT_TRUE(until([&] { return shownAt("PanelFree") || shownAt("PanelWinNum"); }));
    d_->advance(0.6);
    const std::string refusal = shownAt("PanelFree") ? "PanelFree" : "PanelWinNum";
    expectReachable("room 4 refused");
    ASSERT_TRUE(
        d_->tap(refusal == "PanelFree" ? "PanelFree/Content/close" : "PanelWinNum/content/cancel"));
    ASSERT_TRUE(gone(refusal));
    ASSERT_TRUE(d_->tap("select/content/g1"));
    ASSERT_TRUE(rest("PanelTools/Content"));
    ASSERT_TRUE(d_->tap("PanelTools/Content/close"));
    ASSERT_TRUE(until([&] { return shownAt("PanelReady"); }));
    ASSERT_TRUE(gone("PanelReady"));
    ASSERT_TRUE(gone("redmove"));
    d_->advance(0.6);
    expectReachable("match table");
    EXPECT_FALSE(shownAt("DesktopHost/AdNative")) << "the table has no slot for it";
    ASSERT_TRUE(d_->tap("game/content/buttons/defeat"));
    ASSERT_TRUE(rest("PanelBack"));
    expectReachable("resignation");
    ASSERT_TRUE(d_->tap("PanelBack/content/sure"));
    ASSERT_TRUE(rest("PanelDone/Content"));
    expectReachable("match results");
    // The loss on the record first: a close sent before it would find nothing to pay.
    ASSERT_TRUE(until([&] { return user()->entity.user.lose == 1; }));
    ASSERT_TRUE(d_->tap("PanelDone/Content/defeat/buttonClose"));
    ASSERT_TRUE(rest("PanelDone/pop"));
    expectReachable("match reward", {"PanelDone/pop"});
    ASSERT_TRUE(d_->tap("PanelDone/pop/close"));
    ASSERT_TRUE(rest("game/quit"));
    expectReachable("match summary");
    ASSERT_TRUE(d_->tap("game/buttonPan"));
    ASSERT_TRUE(rest("PanelSpin/Content"));
    expectReachable("spin over the summary");
    ASSERT_TRUE(d_->tap("PanelSpin/Content/close"));
    ASSERT_TRUE(gone("PanelSpin"));
    ASSERT_TRUE(d_->tap("game/quit"));
    ASSERT_TRUE(gone("DesktopHost/AdInter"));
    ASSERT_TRUE(rest("select"));
    expectReachable("rooms after a match");

    // The developer scenes no menu opens: the replay, and the level editor, whose squares under
    // a piece are pressed through the piece (it picks the piece up).
    ASSERT_TRUE(d_->loadScene("editor_steps"));
    ASSERT_TRUE(rest("editor_steps"));
    expectReachable("replay");
    ASSERT_TRUE(d_->loadScene("editor"));
    ASSERT_TRUE(rest("editor"));
    expectReachable("editor",
                    {"editor/content/buttons", "editor/content/red", "editor/content/black"});
}

INSTANTIATE_TEST_SUITE_P(Screens, Reach, ::testing::Values(1920, 2400),
                         [](const auto& info) { return "h" + std::to_string(info.param); });

}  // namespace
}  // namespace xqtest
