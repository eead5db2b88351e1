// The frame loop on a virtual clock: it steps at the frame rate while something moves and
// otherwise waits, woken early by events, until the next timer is due.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/driver.h"
#include "engine/frame_animation.h"
#include "engine/tween.h"
#include "tests/engine/engine_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

// Every wait of the loop, served by moving the virtual clock on.
struct ClockRenderer : Renderer {
    struct Wait {
        double seconds;
        bool wakeOnEvent;
    };
    double* clock;
    std::vector<Wait> waits;
    const Node* cover = nullptr;  // the node this renderer paints over the whole screen
    int renders = 0;
    std::function<void()> duringWait;  // runs inside the first wait that may be woken
    explicit ClockRenderer(double* c) : clock(c) {}
    void render(Engine&) override { ++renders; }
    bool coversScreen(Engine&, const Node& n) override { return &n == cover; }
    void wait(Engine&, double seconds, bool wakeOnEvent) override {
        if (seconds <= 0) return;
        waits.push_back({seconds, wakeOnEvent});
        if (wakeOnEvent && duringWait) {
            // An event half way through ends the wait there.
            *clock += seconds / 2;
            std::exchange(duringWait, nullptr)();
            return;
        }
        *clock += seconds;
    }
};

struct Loop : ::testing::Test {
    // Declared before the driver, whose clock reads it.
    double now = 100;  // any fixed point
    Driver d{[this] {
        DriverOptions o = testOptions([](Engine& e) { e.scenes().add("a", "engine_scene_a"); });
        o.config.clock = [this] { return now; };
        return o;
    }()};
    // The engine owns the renderer; this pointer stays usable as long as the engine keeps it.
    ClockRenderer* r = nullptr;
    Node* owner = d.engine().root()->addChild("owner");
    Loop() {
        auto p = std::make_unique<ClockRenderer>(&now);
        r = p.get();
        d.engine().setRenderer(std::move(p));
        d.frames(1);  // the first frame draws; nothing is pending after it
    }
    // Picks the waits an event may cut short, which are the idle ones; the pauses that pace frames
    // are not wakeable.
    std::vector<ClockRenderer::Wait> idleWaits() const {
        std::vector<ClockRenderer::Wait> out;
        for (auto& w : r->waits)
            if (w.wakeOnEvent) out.push_back(w);
        return out;
    }
};

TEST_F(Loop, IdleWaitIsTheTimeToTheNextTimerOrTheFrameStepWhileSomethingMoves) {
    Engine& e = d.engine();
    const double step = e.frameStep();
    EXPECT_EQ(e.idleWait(), std::numeric_limits<double>::infinity()) << "nothing to wake for";
    e.timers().after(owner, 3, [] {});
    e.timers().after(owner, 7, [] {});
    EXPECT_DOUBLE_EQ(e.idleWait(), 3);
    d.advance(1);
    // The nearer timer was due in 3 and 1 second has passed, leaving 2. The comparison is loose
    // because the time was added up in frames.
    EXPECT_NEAR(e.idleWait(), 2, 1e-9);
    struct Case {
        const char* what;
        std::function<void()> make, undo;
    };
    auto* frames = owner->addChild("frames")->addBehaviour<FrameAnimation>();
    // Lets the new behaviour start, so nothing left over from adding it counts in the first case.
    d.frames(1);
    const Case cases[] = {
        {"a tween", [&] { tween::moveX(owner, 1, 0.5); }, [&] { d.advance(0.6); }},
        {"a frame animation",
         [&] {
             frames->play({"a", "b"}, 12, true);
         },
         [&] {
             frames->stop();
             d.frames(1);
         }},
        {"queued input",
         [&] {
             e.input().pointerMove({0, 0});
         },
         [&] { d.frames(1); }},
        {"a post to the main queue", [&] { e.mainQueue().post([] {}); }, [&] { d.frames(1); }},
        {"a scene load", [&] { e.loadScene("a"); }, [&] { d.frames(1); }},  // owner goes
    };
    // The cases share one tree and run in order. The scene load must stay last because it removes
    // the owner the earlier ones use. The timer due at 3 stays more than a step away through the
    // tween's 0.6 seconds, so the wait grows again once a case is over.
    for (const Case& c : cases) {
        c.make();
        EXPECT_DOUBLE_EQ(e.idleWait(), step) << c.what;
        c.undo();
        EXPECT_GT(e.idleWait(), step) << c.what << " is over";
    }
}

TEST_F(Loop, RunWaitsForTheNextTimerInsteadOfSteppingEachFrame) {
    Engine& e = d.engine();
    double firedAt = -1;
    e.timers().after(owner, 2, [&] {
        firedAt = e.time();
        e.quit();
    });
    const double start = e.time();
    const uint64_t frames = e.frameCount();
    e.run();
    ASSERT_GE(firedAt, 0);
    EXPECT_NEAR(firedAt - start, 2, 1e-6) << "no later than due: the clock is the wait";
    // Each idle wait is the time to the timer, capped at the safety net.
    double left = 2;
    for (auto& w : idleWaits()) {
        // With a cap of 1, for example, the 2 seconds would be served as two waits of 1. Whatever
        // the cap, the waits must add up to the timer's delay.
        EXPECT_NEAR(w.seconds, std::min(left, Engine::kMaxIdleWait), 1e-9);
        left -= w.seconds;
    }
    EXPECT_NEAR(left, 0, 1e-6);
    EXPECT_LE(e.frameCount() - frames, 8u) << "not 120 frames of polling";
}

TEST_F(Loop, RunStepsAtTheFrameRateWhileATweenPlays) {
    Engine& e = d.engine();
    // The tween's end starts a one-second timer that quits, so the paced frames are followed by an
    // idle wait that marks where they stop.
    tween::moveX(owner, 1, 0.5).onComplete([&] { e.timers().after(owner, 1, [&] { e.quit(); }); });
    e.run();
    ASSERT_FALSE(r->waits.empty());
    size_t paced = 0;
    for (auto& w : r->waits) {
        // The first wakeable wait means the tween is over and the loop is idle until the timer.
        if (w.wakeOnEvent) break;
        EXPECT_NEAR(w.seconds, e.frameStep(), 1e-9);
        ++paced;
    }
    // At a step of 1/60 this is 30 waits, give or take two for the first and last frames.
    EXPECT_NEAR(paced * e.frameStep(), 0.5, 2 * e.frameStep()) << "the tween's frames, paced";
    EXPECT_FLOAT_EQ(owner->position().x, 1);
}

// An endless animation under an opaque cover (a dialog's turning glow under a video) asks
// for no frame: the loop waits as if nothing moved, and its time still passes.
TEST_F(Loop, AnAnimationUnderAnOpaqueCoverAsksForNoFrame) {
    Engine& e = d.engine();
    const double step = e.frameStep();
    Node* glow = owner->addChild("glow");
    glow->setSpriteName("a");
    tween::rotateBy(glow, -360, 2).setEase(Ease::Linear).setLoops(-1);
    d.frames(2);
    EXPECT_DOUBLE_EQ(e.idleWait(), step) << "a glow in view turns at the frame rate";
    int drawn = r->renders;
    d.frames(3);
    EXPECT_EQ(r->renders, drawn + 3);

    Node* video = e.root()->addChild("video");
    video->setSpriteName("b");
    r->cover = video;
    Node* countdown = video->addChild("countdown");  // drawn above the cover
    countdown->setSpriteName("c");
    d.frames(1);
    EXPECT_TRUE(e.covered(glow));
    EXPECT_FALSE(e.covered(countdown));
    EXPECT_TRUE(e.covered(owner)) << "a group is covered with all it holds";
    EXPECT_EQ(e.idleWait(), std::numeric_limits<double>::infinity());
    drawn = r->renders;
    const float turned = glow->rotation();
    d.advance(1);
    EXPECT_EQ(r->renders, drawn) << "no frame for what the cover hides";
    EXPECT_NE(glow->rotation(), turned) << "its time passed";

    struct Case {
        const char* what;
        std::function<void()> make;
    } asking[] = {
        {"a tween that ends under the cover (its end is due on time)",
         [&] { tween::moveX(glow, 1, 0.5); }},
        {"an endless tween above the cover",
         [&] { tween::rotateBy(countdown, 360, 1).setLoops(-1); }},
    };
    for (auto& c : asking) {
        c.make();
        EXPECT_DOUBLE_EQ(e.idleWait(), step) << c.what;
        d.advance(0.6);
        e.tweens().kill(countdown);
        d.frames(1);
    }
    drawn = r->renders;
    countdown->setTextValue("4");
    d.frames(1);
    EXPECT_EQ(r->renders, drawn + 1) << "a change above the cover is drawn";
    video->destroy();
    d.frames(1);
    EXPECT_EQ(r->renders, drawn + 2) << "the cover gone, the glow shows";
    EXPECT_DOUBLE_EQ(e.idleWait(), step);
}

TEST_F(Loop, APostFromAWorkerEndsTheWaitAndRunsInTheNextFrame) {
    Engine& e = d.engine();
    bool ran = false;
    const double due = e.time() + 0.4;
    e.timers().after(owner, 0.4, [&] { e.quit(); });
    // Posting from inside the wait cuts it at half, at most 0.2 seconds in. The function then runs
    // well before due - 0.1, which is 0.3; if it had waited for the timer at 0.4, ran would stay
    // false.
    r->duringWait = [&] { e.mainQueue().post([&] { ran = e.time() < due - 0.1; }); };
    e.run();
    EXPECT_TRUE(ran) << "drained when the wait was woken, before the timer";
}

}  // namespace
}  // namespace xqtest
