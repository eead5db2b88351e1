/*
 * Checks when timers fire and when they must not: one-shot and repeating timers, cancelling,
 * destroyed owners, long frames and zero delays. Timers are registered against an owner node and
 * run as the engine steps, so nothing fires until the test moves time on through the driver or a
 * direct step. Callbacks write into locals captured by reference, which the test then compares.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/driver.h"
#include "tests/engine/engine_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

TEST(Timers, AfterFiresOnceAtItsTime) {
    Driver d(xqtest::testOptions());
    Node* n = d.engine().root()->addChild("n");
    int fired = 0;
    d.engine().timers().after(n, 0.5, [&] { ++fired; });
    // Stops one frame short of the due time, so the single frame after it must be the one that
    // fires.
    d.advance(0.5 - d.engine().frameStep());
    EXPECT_EQ(fired, 0);
    d.frames(1);
    EXPECT_EQ(fired, 1);
    d.advance(2);
    EXPECT_EQ(fired, 1);
}

TEST(Timers, NeverFireForADestroyedOwner) {
    Driver d(xqtest::testOptions());
    Node* owner = d.engine().root()->addChild("owner");
    Node* child = owner->addChild("child");
    int fired = 0;
    // This timer belongs to a child of the node that gets destroyed, so destruction has to silence
    // the whole subtree's timers.
    d.engine().timers().after(child, 0.2, [&] { ++fired; });
    d.engine().timers().every(owner, 0.1, [&] { ++fired; });
    // Destroyed by an earlier timer in the same frame: the later ones must stay silent.
    d.engine().timers().after(d.engine().root(), 0.05, [&] { owner->destroy(); });
    d.advance(1);
    EXPECT_EQ(fired, 0);
}

TEST(Timers, RepeatingTimerMayCancelItself) {
    Driver d(xqtest::testOptions());
    Node* n = d.engine().root()->addChild("n");
    int fired = 0;
    // Declared before the timer is made because the callback captures it by reference and sees the
    // handle assigned afterwards.
    TimerHandle h;
    h = d.engine().timers().every(n, 0.1, [&] {
        if (++fired == 3) h.cancel();
    });
    d.advance(1);
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(h.pending());
}

TEST(Timers, LongFrameFiresEveryIntervalInOrder) {
    Driver d(xqtest::testOptions());
    Node* n = d.engine().root()->addChild("n");
    std::vector<int> order;
    d.engine().timers().every(
        n, 0.1, [&] { order.push_back(1); }, 3);
    d.engine().timers().after(n, 0.15, [&] { order.push_back(2); });
    // One frame covers everything: the repeats are due at 0.1, 0.2 and 0.3 and the single shot at
    // 0.15, so due time and not registration order gives 1, 2, 1, 1.
    d.engine().step(1.0);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 1, 1}));
}

TEST(Timers, AZeroDelayFiresOnceInTheNextFrameEvenWhenItReArms) {
    Driver d(xqtest::testOptions());
    Node* n = d.engine().root()->addChild("n");
    Timers& timers = d.engine().timers();
    std::vector<uint64_t> frames;
    int calls = 0;
    std::function<void()> again = [&] {
        frames.push_back(d.engine().frameCount());
        // Re-arming with no delay inside the callback must wait for the next frame; otherwise all
        // three calls would land in one frame.
        if (++calls < 3) timers.after(n, 0, again);
    };
    d.frames(1);
    uint64_t made = d.engine().frameCount();
    timers.after(n, 0, again);
    timers.every(
        n, 0, [&] { frames.push_back(100 + d.engine().frameCount()); }, 2);
    // The repeating timer adds 100 to tell its entries apart. If made is 1, the list is 2, 102, 3,
    // 103, 4, and the fourth frame must add nothing.
    d.frames(4);
    EXPECT_EQ(frames, (std::vector<uint64_t>{made + 1, 100 + made + 1, made + 2, 100 + made + 2,
                                             made + 3}));
}

}  // namespace
}  // namespace xqtest
