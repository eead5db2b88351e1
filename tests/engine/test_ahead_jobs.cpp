// Work done ahead: a job no thread has begun is run by its taker, so a taker waits only on a
// job under way, never on a thread that has not started.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/ahead_jobs.h"

namespace xq {
namespace {

// A job that holds its thread until released.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false, entered = false;
    void enterAndWait() {
        std::unique_lock l(m);
        entered = true;
        cv.notify_all();
        cv.wait(l, [&] { return open; });
    }
    void waitEntered() {
        std::unique_lock l(m);
        cv.wait(l, [&] { return entered; });
    }
    void release() {
        std::lock_guard l(m);
        open = true;
        cv.notify_all();
    }
};

TEST(AheadJobs, AJobNoThreadHasBegunIsRunByItsTaker) {
    AheadJobs<std::thread::id> jobs(1);
    Gate gate;
    jobs.submit("busy", [&] {
        gate.enterAndWait();
        return std::this_thread::get_id();
    });
    gate.waitEntered();  // the only thread is held: "queued" stays queued
    jobs.submit("queued", [] { return std::this_thread::get_id(); });
    EXPECT_TRUE(jobs.has("queued"));
    EXPECT_EQ(jobs.take("queued"), std::this_thread::get_id());
    EXPECT_FALSE(jobs.has("queued"));
    gate.release();
    std::optional<std::thread::id> ran = jobs.take("busy");  // under way: waited for
    ASSERT_TRUE(ran);
    EXPECT_NE(*ran, std::this_thread::get_id());
    EXPECT_FALSE(jobs.take("never asked"));
}

TEST(AheadJobs, WithNoThreadEveryJobIsTheTakers) {
    AheadJobs<int> jobs(0);  // as a browser whose threads have not started
    jobs.submit("a", [] { return 1; });
    jobs.submit("a", [] { return 2; });  // asked for already: the first stands
    EXPECT_EQ(jobs.threads(), 0);
    EXPECT_TRUE(jobs.takeDone().empty());
    EXPECT_EQ(jobs.take("a"), 1);
}

TEST(AheadJobs, DoneResultsAreTakenWithoutWaitingAndThreadsStayWithinTheirNumber) {
    AheadJobs<int> jobs(2);
    for (int i = 0; i < 8; ++i) jobs.submit("j" + std::to_string(i), [i] { return i * i; });
    EXPECT_LE(jobs.threads(), 2);
    int sum = 0, taken = 0;
    while (taken < 8) {
        for (auto& [key, value] : jobs.takeDone()) {
            sum += value;
            ++taken;
        }
        std::this_thread::yield();
    }
    EXPECT_EQ(sum, 0 + 1 + 4 + 9 + 16 + 25 + 36 + 49);
    // Threads that ran out of work are joined before others start: still two at most.
    jobs.submit("late", [] { return 7; });
    EXPECT_LE(jobs.threads(), 2);
    EXPECT_EQ(jobs.take("late"), 7);
}

}  // namespace
}  // namespace xq
