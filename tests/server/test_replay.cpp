// The replay of claimed games: the same rules and the same computer as the table.

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "server/replay.h"
#include "tests/server/played_games.h"

using namespace xqs;
using xqtest::ROOM1_WIN;

namespace {

TEST(Replay, RecordsOfTheProtocolsJsonField) {
    EXPECT_EQ(recordSteps(R"({"steps":"r,1,7,4,7"})"), "r,1,7,4,7");
    EXPECT_EQ(recordSteps(R"({"steps":""})"), "");  // a game resigned before any move
    for (const char* none : {"", "r,1,7,4,7", "[]", R"({"moves":"r,1,7,4,7"})", R"({"steps":3})"})
        EXPECT_FALSE(recordSteps(none)) << none;
}

TEST(Replay, AWonMatchIsWonAndItsPausesCounted) {
    Replay r = replayGame(matchStart(), 1, ROOM1_WIN);
    EXPECT_EQ(r.refusal, "");
    EXPECT_EQ(r.end, Replay::End::WON);
    EXPECT_EQ(r.replies, 5);
    EXPECT_EQ(r.pauseMs, xqtest::ROOM1_WIN_PAUSE_MS);
    // Room 3 is another computer: the same moves meet other replies.
    EXPECT_NE(replayGame(matchStart(), 3, ROOM1_WIN).refusal, "");
}

TEST(Replay, ForgedRecordsAreRefusedAtTheirFirstFault) {
    struct Case {
        std::string steps, refusal;
    };
    const Case cases[] = {
        {"r,1,7,1,1", "step 1: not a legal move"},  // a cannon does not jump to an empty square
        {"r,4,9,4,7|b,1,2,4,2", "step 1: not a legal move"},  // the general goes one square
        {"b,1,2,4,2", "step 1: not that side's turn"},
        {"r,1,7,4,7|b,0,3,0,4", "step 2: the computer does not play that"},
        {"r,1,7,4,7|b,1,2,4,2|r,4,7,4,3|b,7,2,7,3", "step 4: the computer does not play that"},
        {ROOM1_WIN + "|b,0,1,0,2", "step 12: the game was over"},
        {"r,1,7", "step 1: "},
    };
    for (const Case& c : cases) {
        Replay r = replayGame(matchStart(), 1, c.steps);
        EXPECT_EQ(r.refusal.substr(0, c.refusal.size()), c.refusal) << c.steps;
        EXPECT_EQ(r.end, Replay::End::OPEN) << c.steps;
    }
    std::string tooLong;
    for (size_t i = 0; i <= MAX_RECORD_STEPS; ++i) tooLong += "r,0,9,0,8|";
    EXPECT_NE(replayGame(matchStart(), 1, tooLong).refusal, "");
}

TEST(Replay, EveryOpeningReplyIsTheComputersAtAMatchsStart) {
    // The table picks one of the six at random.
    for (const char* reply :
         {"b,1,2,4,2", "b,7,2,4,2", "b,2,0,4,2", "b,6,0,4,2", "b,3,0,4,1", "b,5,0,4,1"}) {
        Replay r = replayGame(matchStart(), 4, std::string("r,7,7,4,7|") + reply);
        EXPECT_EQ(r.refusal, "") << reply;
        EXPECT_EQ(r.end, Replay::End::OPEN);
        EXPECT_EQ(r.pauseMs, 4 * 400);
    }
}

TEST(Replay, AGameNotWonIsNotAWin) {
    // Unfinished, and resigned before the first move.
    EXPECT_EQ(replayGame(matchStart(), 1, "r,1,7,4,7|b,1,2,4,2").end, Replay::End::OPEN);
    EXPECT_EQ(replayGame(matchStart(), 1, "").end, Replay::End::OPEN);
}

TEST(Replay, EveryShippedEndgameStartsWhereTheGameStartsIt) {
    for (int level = 1; level <= 100; ++level) {
        std::optional<XQ::Position> start = levelStart(level);
        ASSERT_TRUE(start) << level;
        Replay r = replayGame(*start, 5, xqtest::endgameWin(level));
        EXPECT_EQ(r.refusal, "") << level;
        EXPECT_EQ(r.end, Replay::End::WON) << level;
    }
    EXPECT_FALSE(levelStart(0));
    EXPECT_FALSE(levelStart(101));
    // Level 2's win is no win of level 3.
    EXPECT_NE(replayGame(*levelStart(3), 5, xqtest::endgameWin(2)).end, Replay::End::WON);
}

}  // namespace

namespace {

TEST(ReplayQueue, OnePlayerHasOneReplayWaitingAndTheQueueIsBounded) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> running;
    ReplayQueue queue(2, 1);  // one thread, held by the first work
    // The first one runs (and holds the thread); a's next one may wait, but only one.
    ASSERT_EQ(queue.post("a",
                         [&] {
                             running.set_value();
                             released.wait();
                         }),
              ReplayQueue::Posted::QUEUED);
    running.get_future().wait();
    EXPECT_EQ(queue.post("a", [] {}), ReplayQueue::Posted::QUEUED);
    EXPECT_EQ(queue.post("a", [] {}), ReplayQueue::Posted::OWNER_WAITING);
    EXPECT_EQ(queue.post("b", [] {}), ReplayQueue::Posted::QUEUED);
    EXPECT_EQ(queue.post("c", [] {}), ReplayQueue::Posted::FULL);
    // Once a's waiting one has started, a may queue again: b's starts after it.
    std::promise<void> bDone;
    release.set_value();
    for (;;) {
        ReplayQueue::Posted p = queue.post("b", [&] { bDone.set_value(); });
        if (p == ReplayQueue::Posted::QUEUED) break;
        std::this_thread::yield();  // b's first one has not started yet
    }
    bDone.get_future().wait();
    EXPECT_EQ(queue.post("a", [] {}), ReplayQueue::Posted::QUEUED);
}  // the queue finishes what it took in before it goes

}  // namespace
