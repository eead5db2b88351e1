/*
 * Checks tweens on a node: start values, durations, easing, loops, killing and sequences. A tween
 * is created by a free function, configured by chained calls, and then driven by the engine's
 * frames, which write the node's position, scale, rotation or alpha. Completion callbacks set
 * locals that show whether and how often a tween ended. The last test calls the easing function
 * directly, without an engine.
 */
#include <gtest/gtest.h>

#include "engine/driver.h"
#include "tests/engine/engine_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

class TweenTest : public ::testing::Test {
protected:
    Driver d{xqtest::testOptions()};
    // Must stay declared after d, since its initialiser uses the engine that d holds.
    Node* n = d.engine().root()->addChild("n");
};

TEST_F(TweenTest, SpeedBasedDurationFollowsDistance) {
    n->setPosition({3, 0, 0});
    bool done = false;
    Tween& t = tween::moveX(n, 0, 15).setSpeedBased().onComplete([&] { done = true; });
    // The distance is known only once the tween has read its start value, so one frame runs before
    // the duration is checked. The advance below leaves that frame out to end at 0.2 s in total.
    d.frames(1);
    EXPECT_NEAR(t.duration(), 0.2, 1e-6);  // 3 units at 15 units/s
    d.advance(0.2 - d.engine().frameStep());
    EXPECT_TRUE(done);
    EXPECT_EQ(n->position().x, 0.0f);
}

TEST_F(TweenTest, ToTweenReadsItsStartWhenItStarts) {
    n->setPosition({0, 0, 0});
    tween::moveX(n, 10, 1.0).setDelay(0.5).setEase(Ease::Linear);
    d.advance(0.25);
    n->setPosition({5, 0, 0});  // moved by something else during the delay
    // The first 0.25 uses up the delay and the other 0.5 is half of the tween: from 5 to 10 that
    // gives 7.5, whereas a start read at creation would give 5.
    d.advance(0.25 + 0.5);
    EXPECT_NEAR(n->position().x, 7.5f, 1e-3);
}

TEST_F(TweenTest, LongFrameLandsExactlyOnTheEnd) {
    bool done = false;
    tween::scaleTo(n, 1.7f, 0.3).setEase(Ease::OutBack).onComplete([&] { done = true; });
    // One frame far longer than the tween. OutBack overshoots its target on the way, so the exact
    // comparison below requires the end value itself to be written.
    d.engine().step(5.0);
    EXPECT_TRUE(done);
    EXPECT_EQ(n->scale().x, 1.7f);
}

TEST_F(TweenTest, ZeroLengthTweenFinishesInOneStep) {
    bool done = false;
    tween::alphaTo(n, 0.25f, 0).onComplete([&] { done = true; });
    d.frames(1);
    EXPECT_TRUE(done);
    EXPECT_EQ(n->alpha(), 0.25f);
}

TEST_F(TweenTest, YoyoLoopsEndWhereTheCountSays) {
    struct Case {
        int loops;
        float end;
    } cases[] = {{2, 0.0f}, {3, 4.0f}};
    for (auto& c : cases) {
        n->setPosition({0, 0, 0});
        int completions = 0;
        tween::moveX(n, 4, 0.5)
            .setLoops(c.loops, LoopType::Yoyo)
            .setEase(Ease::Linear)
            .onComplete([&] { ++completions; });
        // Each pass takes 0.5 s, so 0.75 s is one pass out to 4 and half a pass back, at 2. An
        // even count then ends at the start, 0, and an odd one at 4.
        d.advance(0.75);
        EXPECT_NEAR(n->position().x, c.loops > 1 ? 2.0f : 0.0f, 1e-3) << "halfway back";
        d.advance(2.0);
        EXPECT_EQ(n->position().x, c.end) << c.loops;
        EXPECT_EQ(completions, 1);
    }
}

TEST_F(TweenTest, EndlessLoopNeverCompletesUntilKilled) {
    bool done = false;
    Tween& t = tween::rotateBy(n, 360, 1.0).setLoops(-1).setEase(Ease::Linear).onComplete([&] {
        done = true;
    });
    auto handle = t.handle();
    d.advance(10.25);
    EXPECT_FALSE(done);
    // Ten whole turns and a quarter must read as 90 degrees, not as 3690.
    EXPECT_NEAR(n->rotation(), 90.0f, 1.0f);
    // The handle has to be locked to reach the tween, so it is used instead of the reference after
    // many frames have run.
    handle.lock()->kill();
    d.advance(1.0);
    EXPECT_FALSE(done);
    EXPECT_EQ(d.engine().tweens().size(), 0u);
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEnd) {
    bool done = false;
    tween::moveY(n, 3, 2.0).onComplete([&] { done = true; });
    d.advance(0.5);
    // Completion happens inside the call: the callback and the end value are checked with no
    // further frame.
    d.engine().tweens().kill(n, true);
    EXPECT_TRUE(done);
    EXPECT_EQ(n->position().y, 3.0f);
}

TEST_F(TweenTest, SequencePlaysPartsInOrderWithIntervalsAndCallbacks) {
    std::vector<std::string> log;
    auto& seq = tween::sequence(n);
    seq.append(tween::moveX(n, 1, 0.5).onComplete([&] { log.push_back("move"); }))
        .appendInterval(0.5)
        .appendCallback([&] { log.push_back("callback"); })
        .append(tween::scaleTo(n, 2.0f, 0.5));
    seq.onComplete([&] { log.push_back("done"); });
    // The move runs from 0 to 0.5 s, the pause to 1.0, the callback comes at 1.0 and the scale
    // runs to 1.5. The checks at 0.75, 1.25 and 1.75 each fall between two of these events or
    // after the last.
    d.advance(0.75);
    EXPECT_EQ(log, (std::vector<std::string>{"move"}));
    EXPECT_EQ(n->scale().x, 1.0f);
    d.advance(0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"move", "callback"}));
    d.advance(0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"move", "callback", "done"}));
    EXPECT_EQ(n->scale().x, 2.0f);
    EXPECT_EQ(d.engine().tweens().size(), 0u);
}

TEST_F(TweenTest, PunchReturnsToWhereItWas) {
    n->setScale(1.0f);
    tween::punchScale(n, {0.3f, 0.3f, 0}, 0.4);
    d.advance(0.1);
    EXPECT_NE(n->scale().x, 1.0f);
    // Takes the total to 0.5 s, past the 0.4 s punch, where the scale must be exactly the old one
    // and not merely close to it.
    d.advance(0.4);
    EXPECT_EQ(n->scale().x, 1.0f);
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
    // Walks the enum by number up to InOutBounce, so a curve added after that one would not be
    // covered.
    for (int e = 0; e <= static_cast<int>(Ease::InOutBounce); ++e) {
        EXPECT_EQ(applyEase(static_cast<Ease>(e), 0.0f), 0.0f) << e;
        EXPECT_EQ(applyEase(static_cast<Ease>(e), 1.0f), 1.0f) << e;
    }
    EXPECT_NEAR(applyEase(Ease::OutQuad, 0.5f), 0.75f, 1e-6);
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

}  // namespace
}  // namespace xqtest
