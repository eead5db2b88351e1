// The server under load: many clients granting at once lose and mint nothing, and a crash or a
// stop loses no grant the server acknowledged.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "tests/server/server_process.h"

using namespace xqtest;
using nlohmann::json;

namespace {

// Drives one or more server processes from many threads while the test keeps its own books, adding
// up only what the answers say was granted. Once the threads are joined, those books are compared
// with the balances the server reports, and in most tests the audit then checks the balances
// against the stored ledger. Players shared between threads provoke conflicting writes; players
// owned by one thread make the expected state exact even when the server is killed. Clients are
// closed before a regular shutdown, except where stopping under load is the point.
constexpr int THREADS = 32;
constexpr int PLAYERS = 8;
constexpr int GRANTS_PER_THREAD = 100;
// Indexed by room - 1, as rooms count from 1: room 2 has a stake of 1000.
constexpr int64_t STAKE[] = {500, 1000, 1500, 3000};

std::string playerName(int i) {
    return "load-player-" + std::to_string(i);
}

// Reads the prize out of a spin's answer, where one slot is marked with the string "1". Without a
// marked slot it records a failure and returns 0, which lets the calling thread finish its round.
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
    int64_t losses = 0;
};

// The record of a match resigned before its first move.
const std::string RESIGNED = R"({"steps":""})";

TEST(ServerLoad, ConcurrentGrantsAddUpExactly) {
    TempDir dir;
    TestDatabase db(dir);
    ServerProcess server(db);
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
                int64_t delta = 0, losses = 0;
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
                    case 3:  // a match begun: its stake
                        a = mine.post("/chess/useraction", {{"uid", uid},
                                                            {"type", "match_begin"},
                                                            {"video", "0"},
                                                            {"level", std::to_string(room)},
                                                            {"json", ""}});
                        if (a.body["result"] == "ok") delta = -STAKE[room - 1];
                        break;
                    default:  // its loss, if another thread has not begun another one
                        a = mine.post("/chess/useraction", {{"uid", uid},
                                                            {"type", "match_lose"},
                                                            {"video", "0"},
                                                            {"level", std::to_string(room)},
                                                            {"json", RESIGNED}});
                        if (a.body["result"] == "ok") losses = 1;
                        // Another thread's claim for the player still waits for its replay:
                        // refused, nothing changed.
                        if (a.status == 429) a.status = 200;
                        break;
                }
                if (a.status != 200) {
                    ++failures;
                    continue;
                }
                ++acknowledged;
                std::lock_guard lock(mutex);
                ledger[p].dou1 += delta;
                ledger[p].losses += losses;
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
            EXPECT_EQ(u["lose"], ledger[p].losses) << playerName(p);
        }
    }
    setup.stop();
    EXPECT_EQ(server.stop(), 0);
}

// How the server ends under grant load.
enum class Ending { KILLED, STOPPED };

// Grants on many connections until the server ends; then every acknowledged grant is stored,
// and the balances add up.
void endUnderLoad(Ending ending) {
    TempDir dir;
    TestDatabase db(dir);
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
        // Each worker plays its own player: a match begun, lost and its stake paid back, over
        // and over, so at most one of its requests is in flight when the server dies.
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
                const char* const cycle[] = {"match_begin", "match_lose", "video_lose"};
                for (int i = 0; !serverDown; ++i) {
                    int step = i % 3;
                    Answer a = mine.post("/chess/useraction", {{"uid", uid},
                                                               {"type", cycle[step]},
                                                               {"video", "0"},
                                                               {"level", "2"},
                                                               {"json", RESIGNED}});
                    if (a.status != 200) break;
                    ASSERT_EQ(a.body["result"], "ok") << cycle[step];
                    if (step == 0) ledger[w].dou1 -= 1000;
                    if (step == 1) ++ledger[w].losses;
                    if (step == 2) ledger[w].dou1 += 1000;
                    ++acknowledged;
                }
            });
        }
        while (acknowledged < 1500) std::this_thread::yield();
        if (ending == Ending::KILLED) {
            server.crash();
        } else {
            // Grants still in the writer's hands when the server stops are answered or
            // dropped, and it ends cleanly.
            EXPECT_EQ(server.stop(), 0);
        }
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
            int64_t losses = u["lose"], dou1 = u["dou1"];
            EXPECT_TRUE(losses == ledger[w].losses || losses == ledger[w].losses + 1) << w;
            EXPECT_TRUE(dou1 == ledger[w].dou1 || dou1 == ledger[w].dou1 - 1000 ||
                        dou1 == ledger[w].dou1 + 1000)
                << w;
        }
    }
    EXPECT_EQ(restarted.stop(), 0);

    if (!TestDatabase::onPostgresql()) {
        auto check = db.rows("PRAGMA integrity_check");
        ASSERT_FALSE(check.empty());
        EXPECT_EQ(check[0][0], "ok");
    }

    // Every balance is its ledger: nothing granted twice, nothing lost between the two.
    Audit audit = runAudit(db);
    EXPECT_EQ(audit.status, 0) << audit.report;
}

TEST(ServerLoad, AKilledServerKeepsEveryAcknowledgedGrant) {
    endUnderLoad(Ending::KILLED);
}

TEST(ServerLoad, AServerStoppedUnderLoadEndsCleanlyAndKeepsEveryAcknowledgedGrant) {
    endUnderLoad(Ending::STOPPED);
}

// Several processes on one database, as behind a load balancer: every client's requests are
// spread over all of them, on players they share and on players of their own, and one request
// id is paid once whichever process hears it, however often.
TEST(ServerLoad, ProcessesSharingADatabaseLoseAndMintNothing) {
    constexpr int PROCESSES = 4;
    constexpr int CLIENTS = 64;
    constexpr int GRANTS_PER_CLIENT = 50;
    constexpr int SHARED = 8;
    TempDir dir;
    TestDatabase db(dir);
    std::vector<std::unique_ptr<ServerProcess>> servers;
    for (int i = 0; i < PROCESSES; ++i) {
        servers.push_back(std::make_unique<ServerProcess>(
            db.url(), std::vector<std::string>{"--db-connections", "8"},
            dir.file("server-" + std::to_string(i) + ".log")));
    }
    auto own = [](int c) { return "own-player-" + std::to_string(c); };
    std::map<std::string, std::string> tokens;
    {
        auto setup = servers[0]->client();
        Accounts accounts(setup);
        for (int p = 0; p < SHARED; ++p)
            ASSERT_EQ(accounts.post("/chess/regedit", {{"uid", playerName(p)}}).body["result"],
                      "ok");
        for (int c = 0; c < CLIENTS; ++c)
            ASSERT_EQ(accounts.post("/chess/regedit", {{"uid", own(c)}}).body["result"], "ok");
        tokens = accounts.tokens;
    }

    std::mutex mutex;
    std::map<std::string, int64_t> expected;
    for (const auto& [uid, token] : tokens) expected[uid] = 2000;
    std::atomic<int> failures{0}, replayMismatches{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < CLIENTS; ++c) {
        threads.emplace_back([&, c] {
            std::vector<httplib::Client> clients;
            for (auto& s : servers) clients.push_back(s->client());
            std::vector<Accounts> via;
            for (auto& cli : clients) {
                via.emplace_back(cli);
                via.back().tokens = tokens;
            }
            std::mt19937 rng(static_cast<unsigned>(c));
            for (int i = 0; i < GRANTS_PER_CLIENT; ++i) {
                bool shared = i % 2 == 0;
                std::string uid = shared ? playerName(static_cast<int>(rng() % SHARED)) : own(c);
                std::string rid = "load-" + std::to_string(c) + "-" + std::to_string(i);
                size_t to = rng() % PROCESSES;
                // Shared players get paid spins, whose answer names what was paid; a client's
                // own player begins matches and loses them.
                bool begin = i % 4 == 1;
                std::string path = shared ? "/chess/spininfo" : "/chess/useraction";
                httplib::Params params =
                    shared ? httplib::Params{{"uid", uid}, {"video", "0"}, {"prize", "1"}}
                           : httplib::Params{{"uid", uid},
                                             {"type", begin ? "match_begin" : "match_lose"},
                                             {"video", "0"},
                                             {"level", "2"},
                                             {"json", RESIGNED}};
                Answer a =
                    shared ? via[to].get(path, params, rid) : via[to].post(path, params, rid);
                if (a.status != 200) {
                    ++failures;
                    continue;
                }
                int64_t delta = 0;
                if (a.body["result"] == "ok" && shared) delta = wonSlot(a.body) - 888;
                if (a.body["result"] == "ok" && !shared && begin) delta = -1000;
                // Now and then the client never saw the answer and asks another process.
                if (i % 5 == 0) {
                    Accounts& other = via[(to + 1 + rng() % (PROCESSES - 1)) % PROCESSES];
                    Answer again =
                        shared ? other.get(path, params, rid) : other.post(path, params, rid);
                    if (again.body != a.body) ++replayMismatches;
                }
                std::lock_guard lock(mutex);
                expected[uid] += delta;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(replayMismatches.load(), 0);

    auto cli = servers[PROCESSES - 1]->client();
    Accounts accounts(cli);
    accounts.tokens = tokens;
    for (const auto& [uid, dou1] : expected) {
        EXPECT_EQ(accounts.get("/chess/userinfo", {{"uid", uid}}).body["user"]["dou1"], dou1)
            << uid;
    }
    cli.stop();
    for (auto& s : servers) EXPECT_EQ(s->stop(), 0);
    Audit audit = runAudit(db);
    EXPECT_EQ(audit.status, 0) << audit.report;
}

// The same request sent to two processes at the same moment: one grant, one answer for both.
TEST(ServerLoad, ARequestRacingToTwoProcessesIsPaidOnce) {
    constexpr int RACES = 40;
    TempDir dir;
    TestDatabase db(dir);
    ServerProcess a(db.url(), {}, dir.file("a.log"));
    ServerProcess b(db.url(), {}, dir.file("b.log"));
    auto setup = a.client();
    Accounts accounts(setup);
    ASSERT_EQ(accounts.post("/chess/regedit", {{"uid", "racer"}}).body["result"], "ok");

    int64_t expected = 2000;
    for (int r = 0; r < RACES; ++r) {
        std::string rid = "race-request-" + std::to_string(r);
        httplib::Params params = {{"uid", "racer"}, {"video", "0"}, {"prize", "1"}};
        // One slot for each thread, read only after both are joined.
        Answer answers[2];
        std::atomic<int> ready{0};
        auto send = [&](ServerProcess& to, Answer& out) {
            auto cli = to.client();
            Accounts mine(cli);
            mine.tokens = accounts.tokens;
            // A starting gate: client and tokens are ready before a thread reports, and neither
            // sends until both have, which brings the two requests as close together as possible.
            ++ready;
            while (ready < 2) std::this_thread::yield();
            out = mine.get("/chess/spininfo", params, rid);
        };
        std::thread ta([&] { send(a, answers[0]); });
        std::thread tb([&] { send(b, answers[1]); });
        ta.join();
        tb.join();
        ASSERT_EQ(answers[0].status, 200) << answers[0].text;
        ASSERT_EQ(answers[1].status, 200) << answers[1].text;
        // Whichever process pays, the other must return that same answer, prize included, and not
        // a spin of its own.
        EXPECT_EQ(answers[0].body, answers[1].body) << rid;
        // Counted once for the pair, so a double payment shows in the final balance. A result
        // other than "ok" adds nothing.
        if (answers[0].body["result"] == "ok") expected += wonSlot(answers[0].body) - 888;
    }
    EXPECT_EQ(accounts.get("/chess/userinfo", {{"uid", "racer"}}).body["user"]["dou1"], expected);
    setup.stop();
    EXPECT_EQ(a.stop(), 0);
    EXPECT_EQ(b.stop(), 0);
    Audit audit = runAudit(db);
    EXPECT_EQ(audit.status, 0) << audit.report;
}

}  // namespace
