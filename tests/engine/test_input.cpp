/*
 * Checks how a press, a key or an app event finds its receiver, using a driver that steps the
 * engine by hand. Taps go to the topmost node that takes input, and the order of names in a shared
 * list shows who got them. Other cases cover drags, the driver's refusal of impossible taps, and
 * clicks queued across a scene change. Quit is followed from the request, through its delivery in
 * a frame, to the end of the loop.
 */
#include <gtest/gtest.h>

#include "engine/driver.h"
#include "engine/log.h"
#include "tests/engine/engine_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

class InputTest : public ::testing::Test {
protected:
    Driver d{xqtest::testOptions()};
    std::vector<std::string> hits;
    // Adds a node under the root with a tap area of 200 x 200 pixels, which is 2 x 2 world units,
    // centred on pos. Its handler adds the node's name to hits, so hits holds the taps in the
    // order they were taken.
    Node* button(const std::string& name, Vec3 pos, std::string layer = "default") {
        Node* n = d.engine().root()->addChild(name);
        n->setPosition(pos);
        n->setSize({200, 200});
        n->setLayer(std::move(layer));
        n->setTapHandler([this](Node* t) { hits.push_back(t->name()); });
        return n;
    }
};

// At the origin the lower z wins first, so "nearer" at -1 beats "low" at 0. The second tap goes to
// "ui" although its z is 0, because the layer counts before z. "other" lies 5 units away and takes
// only the tap made there.
TEST_F(InputTest, TopmostHandlerWins) {
    button("low", {0, 0, 0});
    button("nearer", {0, 0, -1});
    button("other", {5, 5, 0});
    d.tapAt({0.1f, 0.1f});
    button("ui", {0, 0, 0}, "ui");
    d.tapAt({0.1f, 0.1f});
    d.tapAt({5, 5});
    EXPECT_EQ(hits, (std::vector<std::string>{"nearer", "ui", "other"}));
}

TEST_F(InputTest, ANodeWithADragHandlerFollowsTheDragAndIsNotTapped) {
    Node* piece = button("piece", {1, 1, 0});
    std::vector<std::pair<DragPhase, Vec2>> seen;
    piece->setDragHandler([&](Node* n, DragPhase p, Vec2 at) {
        EXPECT_EQ(n, piece);
        seen.emplace_back(p, at);
    });
    // From the centre (1, 1), a drag by (2, -1) in 4 steps must end at (3, 0).
    ASSERT_TRUE(d.drag("piece", 2, -1, 4));
    // At least three calls are needed for a Begin, an End and one Move between them for the loop
    // below to check.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front().first, DragPhase::Begin);
    EXPECT_FLOAT_EQ(seen.front().second.x, 1);
    EXPECT_EQ(seen.back().first, DragPhase::End);
    EXPECT_NEAR(seen.back().second.x, 3, 1e-4);
    EXPECT_NEAR(seen.back().second.y, 0, 1e-4);
    for (size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i].first, DragPhase::Move);
    // The piece has a tap handler as well, so an empty list shows that the drag's release did not
    // count as a tap.
    EXPECT_TRUE(hits.empty());
    // A press that stays within the slop is still a tap, with no drag.
    seen.clear();
    d.tapAt({1, 1});
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(hits, (std::vector<std::string>{"piece"}));
}

TEST_F(InputTest, AnAreaOfNoSizeHoldsNoPointNotEvenItsCentre) {
    // A rectangle is given by its lowest corner and its size. The edges belong to it, so (1, 1) is
    // in the 2 x 2 one and 1.01 is out. With no width or no height even a point on the edge is
    // out, which an inclusive comparison alone would let in.
    struct Case {
        Rect r;
        Vec2 p;
        bool in;
    } cases[] = {
        {{0, 0, 0, 0}, {0, 0}, false},    {{-1, -1, 2, 0}, {0, -1}, false},
        {{-1, -1, 0, 2}, {-1, 0}, false}, {{-1, -1, 2, 2}, {0, 0}, true},
        {{-1, -1, 2, 2}, {1, 1}, true},   {{-1, -1, 2, 2}, {1.01f, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.r.contains(c.p), c.in) << c.r.x << "," << c.r.y << " " << c.r.w << "x" << c.r.h;
    Node* close = button("close", {2, 2, 0});
    close->setSize({0, 0});
    d.tapAt({2, 2});
    EXPECT_TRUE(hits.empty()) << "a finger on its centre presses nothing";
}

// The driver presses where a finger may, away from the centre, and refuses what a finger could
// not press, naming what is in the way and the seed that repeats the points.
TEST_F(InputTest, TheDriverTapsInsideTheAreaAndRefusesWhatAFingerCannotPress) {
    std::vector<std::string> logs;
    setLogSink([&](LogLevel, const std::string& l) { logs.push_back(l); });
    // A driver of its own, as the seed is an option given at construction; the refusals logged
    // below must name it.
    Driver seeded{[] {
        DriverOptions o = xqtest::testOptions();
        o.tapSeed = 42;
        return o;
    }()};
    std::vector<Vec2> at;
    Node* wide = seeded.engine().root()->addChild("wide");
    wide->setPosition({1, 2, 0});
    wide->setSize({400, 100});  // 4 x 1 units
    wide->setTapHandler([](Node*) {});
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(seeded.tap("wide"));
        // tap() does not tell where it pressed, so a further point is asked for from the same
        // source and collected for the checks.
        at.push_back(*seeded.pointInside(wide));
    }
    for (Vec2 p : at) {
        EXPECT_TRUE(wide->hitRect().contains(p));
        EXPECT_FALSE(p.x == 1 && p.y == 2) << "never the exact centre";
    }
    // The sum is zero only if both coordinates are equal, so this shows that the point changes
    // from one call to the next.
    EXPECT_GT(std::abs(at[0].x - at[1].x) + std::abs(at[0].y - at[1].y), 0.0f);

    Node* empty = seeded.engine().root()->addChild("empty");
    // With a handler in place, the missing size is the only reason left to refuse the tap.
    empty->setTapHandler([](Node*) {});
    EXPECT_FALSE(seeded.tap("empty"));
    Node* cover = seeded.engine().root()->addChild("cover");
    cover->setPosition({1, 2, 0});
    cover->setSize({400, 100});
    // The cover has the same place and size as "wide" and no handler. Its higher order and the
    // blocking flag are enough to take the press.
    cover->setSortOrder(5);
    cover->setBlocksInput(true);
    EXPECT_FALSE(seeded.tap("wide"));
    // The sink refers to the local list of logs, so it is taken out before that list goes.
    setLogSink({});
    // Only the two refusals are logged, in the order they were made; the 20 taps that landed add
    // nothing.
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_NE(logs[0].find("\"empty\": its tap area is empty"), std::string::npos) << logs[0];
    EXPECT_NE(logs[1].find("\"cover\" takes a press there"), std::string::npos) << logs[1];
    for (const auto& l : logs) EXPECT_NE(l.find("(tap seed 42)"), std::string::npos) << l;
    EXPECT_EQ(seeded.engine().input().lastTapPath(), "wide") << "the refused tap pressed nothing";
}

TEST_F(InputTest, BlockerSwallowsTapsBehindIt) {
    button("behind", {0, 0, 0});
    Node* mask = d.engine().root()->addChild("mask");
    // 1080 x 1920 pixels are 10.8 x 19.2 units, so the mask lies over the button at the origin.
    mask->setSize({1080, 1920});
    mask->setBlocksInput(true);
    mask->setLayer("l1");
    // The blocker is reported as the node that took the tap although it has no handler. A single
    // "behind" in hits at the end proves this first tap did not pass through.
    EXPECT_EQ(d.tapAt({0, 0}).get(), mask);
    mask->setActive(false);
    d.tapAt({0, 0});
    EXPECT_EQ(hits, (std::vector<std::string>{"behind"}));
}

TEST_F(InputTest, ScreenWideItemGetsOnlyTapsNothingElseTook) {
    button("btn", {0, 0, 0});
    // Its "top" layer would normally put it before "btn". Being screen-wide turns that round: it
    // is asked last, but anywhere, so it also takes (3, -7), far outside its own 2 x 2 area.
    Node* screen = button("screen", {0, 0, 0}, "top");
    screen->setScreenWide(true);
    d.tapAt({0, 0});
    d.tapAt({3, -7});
    EXPECT_EQ(hits, (std::vector<std::string>{"btn", "screen"}));
}

TEST_F(InputTest, KeysAreDownForOneFrameAndAppEventsReachBehaviours) {
    struct Watch : Behaviour {
        int backFrames = 0, aFrames = 0;
        std::vector<AppEvent> events;
        void update(double) override {
            // pressed() adds 1 for each frame that sees the key down, so a key held for longer
            // than one frame would count higher than 1.
            backFrames += engine()->input().pressed(Key::Back);
            aFrames += engine()->input().pressed(Key::A);
        }
        void onAppEvent(AppEvent e) override { events.push_back(e); }
    };
    auto* w = d.engine().root()->addChild("w")->addBehaviour<Watch>();
    d.frames(1);
    d.back();
    d.press(Key::A);
    d.frames(3);
    EXPECT_EQ(w->backFrames, 1);
    EXPECT_EQ(w->aFrames, 1);
    d.appEvent(AppEvent::Background);
    d.appEvent(AppEvent::Foreground);
    EXPECT_FALSE(d.engine().quitRequested());
    d.appEvent(AppEvent::Quit);
    EXPECT_EQ(w->events,
              (std::vector<AppEvent>{AppEvent::Background, AppEvent::Foreground, AppEvent::Quit}));
    EXPECT_TRUE(d.engine().quitRequested());
    EXPECT_EQ(keyFromSdl(27), Key::Back);  // Escape
    EXPECT_EQ(keyFromSdl(8), Key::Back);   // Backspace
    EXPECT_EQ(keyFromSdl('a'), Key::A);
    EXPECT_EQ(keyFromSdl('b'), Key::Other);
}

TEST_F(InputTest, AQuitFromCodeOrTheWindowIsHeardOnceBeforeTheLoopEnds) {
    struct Watch : Behaviour {
        int quits = 0;
        void onAppEvent(AppEvent e) override { quits += e == AppEvent::Quit; }
    };
    auto* w = d.engine().root()->addChild("w")->addBehaviour<Watch>();
    int heard = 0;
    // Quit is heard in two ways, by a behaviour and by a callback tied to a node, and each must
    // hear it once.
    d.engine().onAppEvent(w->node(), [&](AppEvent e) { heard += e == AppEvent::Quit; });
    d.frames(1);
    d.engine().quit();
    EXPECT_TRUE(d.engine().quitRequested());
    EXPECT_FALSE(d.engine().quitDelivered());
    EXPECT_EQ(w->quits, 0) << "delivered by the next frame, not inside the caller";
    d.engine().input().appEvent(AppEvent::Quit);  // the window closed as well
    d.engine().quit();
    d.engine().run();  // one frame, then the loop ends
    EXPECT_TRUE(d.engine().quitDelivered());
    // The fourth request, made after delivery, must not reach the listeners again.
    d.appEvent(AppEvent::Quit);
    EXPECT_EQ(w->quits, 1);
    EXPECT_EQ(heard, 1);
}

TEST_F(InputTest, AnOwnerThatDiesMidChainLeavesTheRestOfTheChainRunning) {
    std::vector<std::string> heard;
    Node* first = d.engine().root()->addChild("first");
    Node* second = d.engine().root()->addChild("second");
    Node* third = d.engine().root()->addChild("third");
    // This callback destroys its own owner and the next one while the event is still being handed
    // out. The later callbacks of both dead nodes must be skipped without losing "third".
    // Background therefore gives "first" and "third", and Foreground gives "third" alone.
    d.engine().onAppEvent(first, [&](AppEvent) {
        heard.push_back("first");
        second->destroy();
        first->destroy();
    });
    d.engine().onAppEvent(first, [&](AppEvent) { heard.push_back("first again"); });
    d.engine().onAppEvent(second, [&](AppEvent) { heard.push_back("second"); });
    d.engine().onAppEvent(third, [&](AppEvent) { heard.push_back("third"); });
    d.appEvent(AppEvent::Background);
    d.appEvent(AppEvent::Foreground);
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "third", "third"}));
}

// A burst of clicks on a button that changes the scene: the clicks meant for the old screen
// never land on what the new one shows in the same place.
TEST(InputSceneChange, ClicksOfTheOldScreenNeverLandOnTheNext) {
    // In each case the first click starts the scene change and the other three of the burst must
    // vanish. Only the last case adds a fifth click, made just after the settle time has passed,
    // and that one lands.
    struct Case {
        const char* name;
        int clicks;
        double apart;       // seconds between clicks
        double restBefore;  // rest on the new scene before one more click
        int landed;         // clicks the new scene took
    } cases[] = {
        {"four in one frame", 4, 0, 0, 0},
        {"four a tenth of a second apart", 4, 0.1, 0, 0},
        {"a rest, then a click of its own", 4, 0.1, Engine::kSceneSettle + 0.05, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own driver, since the one before it ended in the other scene.
        Driver d(xqtest::testOptions([](Engine& e) {
            e.scenes().add("from", "engine_hop_from");
            e.scenes().add("to", "engine_hop_to");
        }));
        ASSERT_TRUE(d.loadScene("from"));
        d.advance(1);
        d.find("from/go")->setTapHandler([&](Node*) { d.engine().loadScene("to"); });
        Input& in = d.engine().input();
        for (int i = 0; i < c.clicks; ++i) {
            // Clicks are put straight into the input because the driver's own tap would wait for
            // the scene. With no time apart, no frame runs in between and all four are queued for
            // the same one.
            in.tap({0, 0});
            if (c.apart > 0) d.advance(c.apart);
        }
        d.frames(2);
        ASSERT_NE(d.find("to"), nullptr);
        if (c.restBefore > 0) {
            d.advance(c.restBefore);
            in.tap({0, 0});
            d.frames(1);
        }
        EXPECT_EQ(d.find("to")->getBehaviour<Clicker>()->clicked.size(), size_t(c.landed));
        // The driver waits as a hand does, and its tap lands.
        EXPECT_TRUE(d.tap("to/locked"));
    }
}

TEST_F(InputTest, OrientationAndFrameRateAreAcceptedOnTheDesktop) {
    Screen before = d.engine().screen();
    // The desktop remembers the orientation asked for, but the screen keeps its size.
    d.engine().setScreenOrientation(ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(d.engine().screenOrientation(), ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(d.engine().screen().width, before.width);
    EXPECT_EQ(d.engine().screen().height, before.height);
    d.engine().setFrameRate(30);
    EXPECT_DOUBLE_EQ(d.engine().frameStep(), 1.0 / 30);
    // A rate that is not positive, here -1, leaves the step at the 1/30 set before.
    d.engine().setFrameRate(-1);
    EXPECT_DOUBLE_EQ(d.engine().frameStep(), 1.0 / 30);
}

}  // namespace
}  // namespace xqtest
