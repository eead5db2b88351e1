// The SQLite store's sync thread: a grant is answered only after a sync of the log that began
// once its commit had returned, and a failed sync fails its grants (and every later one)
// instead of answering them as stored. The sync is the store's seam: each test puts in its own.
// Its checkpoints: under grants that never pause, the log still starts over, and nothing is
// lost on the way.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/store/sqlite_store.h"
#include "tests/support/temp_dir.h"

namespace {

using xqs::GrantDone;
using xqs::Player;
using xqs::SqliteStore;
using xqs::Store;
using xqs::StoreError;
using xqs::Tx;

// A grant that registers uid.
std::function<void(Tx&)> registerPlayer(const std::string& uid) {
    return [uid](Tx& tx) {
        Player p;
        p.uid = uid;
        tx.createPlayer(p);
    };
}

TEST(SqliteStoreSync, AGrantIsAnsweredOnlyAfterASyncBegunOnceItWasCommitted) {
    xqtest::TempDir dir;
    std::mutex m;
    std::condition_variable changed;
    SqliteStore* store = nullptr;
    std::vector<std::set<std::string>> seenAtStart;  // per sync: the players committed by then
    size_t syncsDone = 0;
    bool firstHeld = true;                        // the first sync waits until the test lets it go
    std::map<std::string, size_t> answeredAfter;  // uid: how many syncs had ended by its answer

    auto sync = [&](int fd) {
        std::set<std::string> committed;
        store->transact(Store::Mode::READ, [&](Tx& tx) {
            for (const char* uid : {"a", "b", "c"})
                if (tx.findPlayer(uid)) committed.insert(uid);
        });
        std::unique_lock lock(m);
        seenAtStart.push_back(committed);
        changed.notify_all();
        changed.wait(lock, [&] { return !firstHeld; });
        lock.unlock();
        ASSERT_EQ(fdatasync(fd), 0);
        lock.lock();
        ++syncsDone;
    };
    SqliteStore s(dir.file("game.sqlite"), sync);
    store = &s;
    auto answered = [&](const std::string& uid) -> GrantDone {
        return [&, uid](std::exception_ptr error) {
            EXPECT_FALSE(error) << uid;
            std::lock_guard lock(m);
            answeredAfter[uid] = syncsDone;
            changed.notify_all();
        };
    };

    s.grant(registerPlayer("a"), answered("a"));
    {
        std::unique_lock lock(m);
        changed.wait(lock, [&] { return !seenAtStart.empty(); });
    }
    // The first sync is under way: "b" and "c" commit meanwhile, after it began.
    s.grant(registerPlayer("b"), answered("b"));
    s.grant(registerPlayer("c"), answered("c"));
    {
        std::unique_lock lock(m);
        EXPECT_TRUE(answeredAfter.empty()) << "answered while its sync had not ended";
        firstHeld = false;
        changed.notify_all();
        changed.wait(lock, [&] { return answeredAfter.size() == 3; });
    }

    // Each answer came after a sync had ended that began with its player committed.
    for (const auto& [uid, ended] : answeredAfter) {
        bool covered = false;
        for (size_t i = 0; i < ended; ++i) covered = covered || seenAtStart[i].count(uid) > 0;
        EXPECT_TRUE(covered) << uid << " answered after " << ended << " syncs";
    }
    EXPECT_EQ(seenAtStart[0], std::set<std::string>{"a"});
    EXPECT_GE(answeredAfter["b"], 2u);
}

TEST(SqliteStoreSync, AFailedSyncFailsItsGrantsAndEveryLaterOne) {
    xqtest::TempDir dir;
    std::string path = dir.file("game.sqlite");
    {
        SqliteStore s(path, [](int) { throw StoreError("injected I/O error"); });
        std::mutex m;
        std::condition_variable settled;
        std::vector<std::exception_ptr> errors;
        s.grant(registerPlayer("a"), [&](std::exception_ptr error) {
            std::lock_guard lock(m);
            errors.push_back(error);
            settled.notify_all();
        });
        {
            std::unique_lock lock(m);
            settled.wait(lock, [&] { return errors.size() == 1; });
        }
        ASSERT_TRUE(errors[0]) << "a grant whose sync failed was answered as stored";
        EXPECT_THROW(std::rethrow_exception(errors[0]), StoreError);

        // Nothing written after the failure is called durable, though the sync is not asked.
        EXPECT_THROW(s.transact(Store::Mode::GRANT, registerPlayer("b")), StoreError);
        // Reads go on.
        EXPECT_NO_THROW(s.transact(Store::Mode::READ, [](Tx& tx) { tx.findPlayer("a"); }));
    }
    // Reopened, the store grants again.
    SqliteStore s(path);
    s.transact(Store::Mode::GRANT, registerPlayer("c"));
    s.transact(Store::Mode::READ, [](Tx& tx) { EXPECT_TRUE(tx.findPlayer("c")); });
}

// The writer never pauses here: 16 threads keep a grant queued at all times, each grant a
// page of its own in the log. Were the log never to start over, it would end as long as
// everything written (30 MB); it stays within a few thousand frames.
TEST(SqliteStoreCheckpoints, TheLogStartsOverUnderGrantsThatNeverPauseAndKeepsEveryOne) {
    xqtest::TempDir dir;
    const std::string path = dir.file("game.sqlite");
    constexpr int THREADS = 16, EACH = 500;
    constexpr size_t ROW = 3500;  // most of a 4 KB page
    {
        SqliteStore s(path);
        std::atomic<int> failed{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < EACH; ++i) {
                    xqs::Event e;
                    e.tempid = std::to_string(t) + "-" + std::to_string(i);
                    e.paras = std::string(ROW, 'a' + t);
                    try {
                        s.transact(Store::Mode::GRANT, [&](Tx& tx) { tx.addEvent(e); });
                    } catch (const StoreError&) {
                        ++failed;
                    }
                }
            });
        }
        for (auto& th : threads) th.join();
        EXPECT_EQ(failed, 0);
        const auto written = uintmax_t{THREADS} * EACH * ROW;
        EXPECT_LT(std::filesystem::file_size(path + "-wal"), written / 2)
            << "the log did not start over";
    }
    // Reopened: every grant is there, and the database is sound.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    auto single = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sql;
        std::string out;
        if (sqlite3_step(st) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return out;
    };
    EXPECT_EQ(single("SELECT count(DISTINCT tempid) FROM events"), std::to_string(THREADS * EACH));
    EXPECT_EQ(single("PRAGMA integrity_check"), "ok");
    sqlite3_close(db);
}

}  // namespace
