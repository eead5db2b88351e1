// The per-address and per-player allowances: a burst, then a rate, in the same fixed memory
// however many keys come.

#include <gtest/gtest.h>

#include <string>

#include "server/session.h"

namespace {

using xqs::RateLimiter;
using namespace std::chrono_literals;

TEST(RateLimiter, ABurstThenTheRate) {
    RateLimiter limiter(3, 60);  // one a second after the burst
    auto t0 = RateLimiter::Clock::time_point{} + 1h;
    struct Step {
        std::chrono::milliseconds after;
        bool allowed;
    };
    const Step steps[] = {
        {0ms, true},     {0ms, true},     {0ms, true},
        {0ms, false},    {500ms, false},                    // half a token back
        {1000ms, true},  {1000ms, false}, {10000ms, true},  // back to the burst, never past it
        {10000ms, true}, {10000ms, true}, {10000ms, false},
    };
    int i = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(limiter.take("203.0.113.7", t0 + s.after), s.allowed) << "step " << i;
        ++i;
    }
    // Another key has its own allowance.
    EXPECT_TRUE(limiter.take("198.51.100.9", t0));
}

TEST(RateLimiter, AFloodOfOtherKeysLeavesAFreshKeyItsAllowance) {
    // Small tables, so that every slot is shared by many of the flood's keys.
    RateLimiter limiter(50, 0, 1024);
    auto t0 = RateLimiter::Clock::time_point{} + 1h;
    for (int i = 0; i < 5000; ++i) limiter.take("flood-" + std::to_string(i), t0);
    int allowed = 0;
    for (int i = 0; i < 30; ++i) allowed += limiter.take("a fresh player", t0) ? 1 : 0;
    EXPECT_EQ(allowed, 30);
    // One key that spends its own burst is refused, however many others there are.
    int spent = 0;
    while (limiter.take("greedy", t0) && spent < 1000) ++spent;
    EXPECT_LE(spent, 50);
    EXPECT_FALSE(limiter.take("greedy", t0));
}

}  // namespace
