// Reads answered from the server's memory must never be older than an acknowledged write:
// whatever a write answered, the next read of that player answers too, on one process or on
// several sharing the database, and while reads race with the writes.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "tests/server/played_games.h"
#include "tests/server/server_process.h"

using namespace xqtest;
using nlohmann::json;

namespace {

class Reads : public ::testing::Test {
protected:
    // One server (or more) on the test's database, each with its client.
    struct Server {
        std::unique_ptr<ServerProcess> process;
        std::unique_ptr<httplib::Client> cli;
    };
    Server start(const std::string& name) {
        Server s;
        s.process = std::make_unique<ServerProcess>(db_.url(), std::vector<std::string>{},
                                                    dir_.file(name + ".log"));
        s.cli = std::make_unique<httplib::Client>(s.process->client());
        return s;
    }
    Answer call(Server& s, const std::string& path, const httplib::Params& params,
                bool usePost = false) {
        Accounts accounts(*s.cli);
        accounts.tokens = tokens_;
        Answer a = usePost ? accounts.post(path, params) : accounts.get(path, params);
        tokens_ = accounts.tokens;
        return a;
    }
    Answer read(Server& s, const std::string& uid) {
        return call(s, "/chess/userinfo", {{"uid", uid}});
    }
    static void stop(Server& s) {
        s.cli.reset();  // an open keep-alive connection would hold up the shutdown
        EXPECT_EQ(s.process->stop(), 0);
    }

    TempDir dir_;
    TestDatabase db_{dir_};
    std::map<std::string, std::string> tokens_;
};

// Each write is between two reads of its player; the read after it shows what it answered.
TEST_F(Reads, EveryAcknowledgedWriteShowsInTheNextRead) {
    Server s = start("server");
    struct Write {
        const char* what;
        const char* path;
        httplib::Params params;
        bool usePost;
    };
    const Write writes[] = {
        {"a match begun",
         "/chess/useraction",
         {{"uid", "p"}, {"type", "match_begin"}, {"video", "0"}, {"level", "2"}, {"json", ""}},
         true},
        {"a match lost",
         "/chess/useraction",
         {{"uid", "p"},
          {"type", "match_lose"},
          {"video", "0"},
          {"level", "2"},
          {"json", R"({"steps":""})"}},
         true},
        {"its stake back",
         "/chess/useraction",
         {{"uid", "p"}, {"type", "video_lose"}, {"video", "1"}, {"level", "2"}, {"json", ""}},
         true},
        {"a sign-in", "/chess/signday", {{"uid", "p"}, {"video", "0"}}, false},
        {"a paid spin", "/chess/spininfo", {{"uid", "p"}, {"video", "0"}, {"prize", "1"}}, false},
        {"free beans",
         "/chess/useraction",
         {{"uid", "p"}, {"type", "video_free"}, {"video", "1"}, {"level", "0"}, {"json", ""}},
         true},
        {"an endgame won",
         "/chess/useraction",
         {{"uid", "p"},
          {"type", "canju_win"},
          {"video", "0"},
          {"level", "1"},
          {"json", recordJson(endgameWin(1))}},
         true},
        {"a new name",
         "/oauth_reg",
         {{"unionid", "p"}, {"nickname", "renamed"}, {"headimgurl", "9"}},
         true},
        {"a stake owed",
         "/chess/regedit",
         {{"uid", "p"}, {"tempDouNum", "-100"}, {"tempDouType", "dou1"}},
         true},
    };
    ASSERT_EQ(call(s, "/chess/regedit", {{"uid", "p"}}, true).body["result"], "ok");
    for (const Write& w : writes) {
        ASSERT_EQ(read(s, "p").status, 200) << w.what;
        Answer written = call(s, w.path, w.params, w.usePost);
        ASSERT_EQ(written.status, 200) << w.what << ": " << written.text;
        ASSERT_EQ(written.body["result"], "ok") << w.what << ": " << written.text;
        for (const char* path : {"/chess/userinfo", "/app/userinfo", "/chess/signinfo"}) {
            Answer after = call(s, path, {{"uid", "p"}});
            EXPECT_EQ(after.body["user"], written.body["user"]) << w.what << ", " << path;
            EXPECT_EQ(after.body["sign"], written.body["sign"]) << w.what << ", " << path;
        }
    }

    // A removed player's record and token are gone, even from a read just before.
    const std::string oldToken = tokens_["p"];
    ASSERT_EQ(call(s, "/chess/userout", {{"uid", "p"}}).body["result"], "ok");
    EXPECT_EQ(read(s, "p").body["result"], "nouser");
    tokens_.erase("p");
    ASSERT_EQ(call(s, "/chess/regedit", {{"uid", "p"}}, true).body["user"]["dou1"], 2000);
    Answer stale =
        get(*s.cli, "/chess/userinfo", {{"uid", "p"}}, {{"Authorization", "Bearer " + oldToken}});
    EXPECT_EQ(stale.status, 401) << stale.text;
    EXPECT_EQ(read(s, "p").body["user"]["dou1"], 2000);
    stop(s);
}

// Reads race with the writes of their player: each one kept must not outlive a later write.
TEST_F(Reads, ReadsRacingWithWritesNeverHideOne) {
    constexpr int WRITES = 150;
    Server s = start("server");
    ASSERT_EQ(call(s, "/chess/regedit", {{"uid", "p"}}, true).body["result"], "ok");
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    // The readers' own copy: the writes below replace tokens_ meanwhile.
    const std::map<std::string, std::string> tokens = tokens_;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            auto cli = s.process->client();
            Accounts accounts(cli);
            accounts.tokens = tokens;
            while (!done) accounts.get("/chess/userinfo", {{"uid", "p"}});
        });
    }
    // Each match lost writes three times: begun, lost, its stake back.
    for (int i = 1; i <= WRITES / 3; ++i) {
        for (const char* type : {"match_begin", "match_lose", "video_lose"}) {
            Answer written = call(s, "/chess/useraction",
                                  {{"uid", "p"},
                                   {"type", type},
                                   {"video", "0"},
                                   {"level", "1"},
                                   {"json", R"({"steps":""})"}},
                                  true);
            ASSERT_EQ(written.body["result"], "ok") << written.text;
            int64_t dou1 = written.body["user"]["dou1"];
            ASSERT_EQ(read(s, "p").body["user"]["dou1"], dou1) << type << " " << i;
        }
        ASSERT_EQ(read(s, "p").body["user"]["lose"], i) << "after match " << i;
    }
    done = true;
    for (auto& t : readers) t.join();
    stop(s);
}

// Servers sharing a database: a write on one shows in the next read on another, also when that
// other had read the player before, and when the writer came and went in between.
TEST_F(Reads, AWriteOnOneServerShowsInTheNextReadOnAnother) {
    Server a = start("a");
    ASSERT_EQ(call(a, "/chess/regedit", {{"uid", "p"}}, true).body["result"], "ok");
    // A match begun and lost.
    auto lose = [&](Server& s) {
        json lost;
        for (const char* type : {"match_begin", "match_lose"}) {
            lost = call(s, "/chess/useraction",
                        {{"uid", "p"},
                         {"type", type},
                         {"video", "0"},
                         {"level", "1"},
                         {"json", R"({"steps":""})"}},
                        true)
                       .body;
        }
        return lost["user"]["lose"];
    };
    ASSERT_EQ(read(a, "p").body["user"]["lose"], 0);
    {
        Server c = start("c");
        EXPECT_EQ(lose(c), 1);
        stop(c);
    }
    EXPECT_EQ(read(a, "p").body["user"]["lose"], 1);
    {
        Server b = start("b");
        EXPECT_EQ(read(b, "p").body["user"]["lose"], 1);
        EXPECT_EQ(lose(b), 2);
        EXPECT_EQ(read(a, "p").body["user"]["lose"], 2);
        EXPECT_EQ(lose(a), 3);
        EXPECT_EQ(read(b, "p").body["user"]["lose"], 3);
        stop(b);
    }
    EXPECT_EQ(read(a, "p").body["user"]["lose"], 3);
    stop(a);
}

}  // namespace
