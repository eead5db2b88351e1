// The kept record answers: only for a token the store accepted, only on their day, never from a
// read that began before a write to their player, and none once the process shares its database.

#include <gtest/gtest.h>

#include <atomic>

#include "server/record_cache.h"

namespace xqs {
namespace {

TEST(RecordCache, AnswersOnlyTheTokenAndDayItWasReadFor) {
    RecordCache cache([] { return true; });
    cache.put("p", cache.ticket("p"), "hash-a", 20000, "record of p");
    struct Case {
        const char* what;
        const char* uid;
        const char* hash;
        int64_t day;
        bool kept;
    };
    const Case cases[] = {
        {"as read", "p", "hash-a", 20000, true},
        {"another token", "p", "hash-b", 20000, false},
        {"no token", "p", "", 20000, false},
        {"the next day", "p", "hash-a", 20001, false},
        {"another player", "q", "hash-a", 20000, false},
    };
    for (const Case& c : cases) {
        auto got = cache.find(c.uid, c.hash, c.day);
        EXPECT_EQ(got != nullptr, c.kept) << c.what;
        if (got) EXPECT_EQ(*got, "record of p") << c.what;
    }
    // A second token the store accepts is kept beside the first.
    cache.put("p", cache.ticket("p"), "hash-b", 20000, "record of p");
    EXPECT_NE(cache.find("p", "hash-a", 20000), nullptr);
    EXPECT_NE(cache.find("p", "hash-b", 20000), nullptr);
}

TEST(RecordCache, AReadThatBeganBeforeAWriteKeepsNothing) {
    RecordCache cache([] { return true; });
    cache.put("p", cache.ticket("p"), "h", 1, "before");
    // The read takes its ticket, the write commits and forgets, then the read's answer comes.
    uint64_t ticket = cache.ticket("p");
    cache.forget("p");
    EXPECT_EQ(cache.find("p", "h", 1), nullptr);
    cache.put("p", ticket, "h", 1, "before");
    EXPECT_EQ(cache.find("p", "h", 1), nullptr);
    // A read that began after the write keeps its answer.
    cache.put("p", cache.ticket("p"), "h", 1, "after");
    ASSERT_NE(cache.find("p", "h", 1), nullptr);
    EXPECT_EQ(*cache.find("p", "h", 1), "after");
}

TEST(RecordCache, OnceTheDatabaseIsSharedNothingIsKept) {
    std::atomic<bool> alone{true};
    RecordCache cache([&] { return alone.load(); });
    cache.put("p", cache.ticket("p"), "h", 1, "record");
    ASSERT_NE(cache.find("p", "h", 1), nullptr);
    alone = false;
    EXPECT_EQ(cache.find("p", "h", 1), nullptr);
    alone = true;  // another server came and went: what it wrote is unknown here
    EXPECT_EQ(cache.find("p", "h", 1), nullptr);
    cache.put("p", cache.ticket("p"), "h", 1, "record");
    EXPECT_EQ(cache.find("p", "h", 1), nullptr);
}

TEST(RecordCache, StaysWithinItsSize) {
    RecordCache cache([] { return true; }, 64);
    for (int i = 0; i < 1000; ++i) {
        std::string uid = "p" + std::to_string(i);
        cache.put(uid, cache.ticket(uid), "h", 1, uid);
    }
    int kept = 0;
    for (int i = 0; i < 1000; ++i) kept += cache.find("p" + std::to_string(i), "h", 1) != nullptr;
    EXPECT_GT(kept, 0);
    EXPECT_LE(kept, 64);
}

}  // namespace
}  // namespace xqs
