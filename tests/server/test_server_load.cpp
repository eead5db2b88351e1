// The server under load: many clients granting at once lose and mint nothing, and a crash
// loses no grant the server acknowledged.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "tests/server/server_process.h"

using namespace xqtest;
using nlohmann::json;

namespace {

constexpr int THREADS = 32;
constexpr int PLAYERS = 8;
constexpr int GRANTS_PER_THREAD = 100;
constexpr int64_t STAKE[] = {500, 1000, 1500, 3000};

std::string playerName(int i) {
    return "load-player-" + std::to_string(i);
}

int64_t wonSlot(const json& a) {
    for (const json& slot : a["spin"]) {
        if (slot["isPrize"] == "1") return slot["num"].get<int64_t>();
    }
    ADD_FAILURE() << "no slot marked";
    return 0;
}

// What the server acknowledged for one player.
struct Ledger {
    int64_t dou1 = 2000;
    int64_t wins = 0;
};

TEST(ServerLoad, ConcurrentGrantsAddUpExactly) {
    TempDir dir;
    ServerProcess server(dir.file("game.sqlite"));
    auto setup = server.client();
    Accounts accounts(setup);
    for (int p = 0; p < PLAYERS; ++p) {
        ASSERT_EQ(accounts.post("/chess/regedit", {{"uid", playerName(p)}}).body["result"], "ok");
    }

    std::mutex mutex;
    std::map<int, Ledger> ledger;
    std::atomic<int> acknowledged{0}, failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            auto cli = server.client();
            Accounts mine(cli);
            mine.tokens = accounts.tokens;
            std::mt19937 rng(static_cast<unsigned>(t));
            for (int i = 0; i < GRANTS_PER_THREAD; ++i) {
                int p = static_cast<int>(rng() % PLAYERS);
                int room = static_cast<int>(rng() % 4) + 1;
                std::string uid = playerName(p);
                int64_t delta = 0, wins = 0;
                Answer a;
                switch (rng() % 5) {
                    case 0:  // a paid spin
                        a = mine.get("/chess/spininfo",
                                     {{"uid", uid}, {"video", "0"}, {"prize", "1"}});
                        if (a.body["result"] == "ok") delta = wonSlot(a.body) - 888;
                        break;
                    case 1:  // a free spin, five a day
                        a = mine.get("/chess/spininfo",
                                     {{"uid", uid}, {"video", "1"}, {"prize", "1"}});
                        if (a.body["result"] == "ok") delta = wonSlot(a.body);
                        break;
                    case 2:  // free beans, ten a day
                        a = mine.post("/chess/useraction", {{"uid", uid},
                                                            {"type", "video_free"},
                                                            {"video", "0"},
                                                            {"level", "0"},
                                                            {"json", ""}});
                        if (a.body["result"] == "ok") delta = 2000;
                        break;
                    case 3:  // a won match
                        a = mine.post("/chess/useraction", {{"uid", uid},
                                                            {"type", "match_win"},
                                                            {"video", "0"},
                                                            {"level", std::to_string(room)},
                                                            {"json", ""}});
                        if (a.body["result"] == "ok") wins = 1;
                        break;
                    default:  // its reward, if another thread has not taken it or moved on
                        a = mine.post("/chess/useraction", {{"uid", uid},
                                                            {"type", "video_win"},
                                                            {"video", "1"},
                                                            {"level", std::to_string(room)},
                                                            {"json", ""}});
                        if (a.body["result"] == "ok") delta = 3 * STAKE[room - 1];
                        break;
                }
                if (a.status != 200) {
                    ++failures;
                    continue;
                }
                ++acknowledged;
                std::lock_guard lock(mutex);
                ledger[p].dou1 += delta;
                ledger[p].wins += wins;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(acknowledged.load(), THREADS * GRANTS_PER_THREAD);

    {
        for (int p = 0; p < PLAYERS; ++p) {
            json u = accounts.get("/chess/userinfo", {{"uid", playerName(p)}}).body["user"];
            EXPECT_EQ(u["dou1"], ledger[p].dou1) << playerName(p);
            EXPECT_EQ(u["win"], ledger[p].wins) << playerName(p);
        }
    }
    setup.stop();
    EXPECT_EQ(server.stop(), 0);
}

TEST(ServerLoad, AKilledServerKeepsEveryAcknowledgedGrant) {
    TempDir dir;
    const std::string db = dir.file("game.sqlite");
    constexpr int WORKERS = 32;
    std::vector<Ledger> ledger(WORKERS);
    std::map<std::string, std::string> tokens;
    {
        ServerProcess server(db);
        {
            auto setup = server.client();
            Accounts accounts(setup);
            for (int w = 0; w < WORKERS; ++w) {
                ASSERT_EQ(accounts.post("/chess/regedit", {{"uid", playerName(w)}}).body["result"],
                          "ok");
            }
            tokens = accounts.tokens;
        }
        // Each worker plays its own player: a won match, then its reward, over and over, so at
        // most one of its requests is in flight when the server dies.
        std::atomic<int> acknowledged{0};
        std::atomic<bool> serverDown{false};
        std::vector<std::thread> threads;
        for (int w = 0; w < WORKERS; ++w) {
            threads.emplace_back([&, w] {
                auto cli = server.client();
                cli.set_read_timeout(5);
                Accounts mine(cli);
                mine.tokens = tokens;
                const std::string uid = playerName(w);
                for (int i = 0; !serverDown; ++i) {
                    bool win = i % 2 == 0;
                    Answer a =
                        mine.post("/chess/useraction", {{"uid", uid},
                                                        {"type", win ? "match_win" : "video_win"},
                                                        {"video", "0"},
                                                        {"level", "2"},
                                                        {"json", ""}});
                    if (a.status != 200) break;
                    ASSERT_EQ(a.body["result"], "ok");
                    if (win) {
                        ++ledger[w].wins;
                    } else {
                        ledger[w].dou1 += 1000;
                    }
                    ++acknowledged;
                }
            });
        }
        while (acknowledged < 1500) std::this_thread::yield();
        server.crash();
        serverDown = true;
        for (auto& th : threads) th.join();
    }

    ServerProcess restarted(db);
    {
        auto cli = restarted.client();
        Accounts accounts(cli);
        accounts.tokens = tokens;
        for (int w = 0; w < WORKERS; ++w) {
            json u = accounts.get("/chess/userinfo", {{"uid", playerName(w)}}).body["user"];
            // Acknowledged means stored; a request cut off by the crash may or may not have
            // landed.
            int64_t wins = u["win"], dou1 = u["dou1"];
            EXPECT_TRUE(wins == ledger[w].wins || wins == ledger[w].wins + 1) << w;
            EXPECT_TRUE(dou1 == ledger[w].dou1 || dou1 == ledger[w].dou1 + 1000) << w;
        }
    }
    EXPECT_EQ(restarted.stop(), 0);

    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(handle, "PRAGMA integrity_check", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    sqlite3_close(handle);

    // Every balance is its ledger: nothing granted twice, nothing lost between the two.
    Audit audit = runAudit(db);
    EXPECT_EQ(audit.status, 0) << audit.report;
}

}  // namespace
