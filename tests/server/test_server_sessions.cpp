// Who may touch a record: only the holder of one of its session tokens. Another player's
// record cannot be read, renamed, removed or drained without it, and uids cannot be probed.

#include <gtest/gtest.h>

#include "tests/server/server_process.h"

using namespace xqtest;
using nlohmann::json;

namespace {

// Checks who gets an answer by switching between two ways of sending requests. Accounts keeps the
// token from each registration and sends it along, while the plain get and post send just the
// headers they are given, so a test plays a stranger by using them or by clearing the token map.
// Each test calls start itself because the flags differ. On the way out the client objects go
// before the server, which must stop with status 0.
class Sessions : public ::testing::Test {
protected:
    void start(std::vector<std::string> flags = {}) {
        server_ = std::make_unique<ServerProcess>(db_, flags);
        cli_ = std::make_unique<httplib::Client>(server_->client());
        accounts_ = std::make_unique<Accounts>(*cli_);
    }
    void TearDown() override {
        accounts_.reset();
        cli_.reset();
        if (server_) {
            EXPECT_EQ(server_->stop(), 0);
        }
    }
    json record(const std::string& uid) {
        return accounts_->get("/chess/userinfo", {{"uid", uid}}).body["user"];
    }

    TempDir dir_;
    TestDatabase db_{dir_};
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<httplib::Client> cli_;
    std::unique_ptr<Accounts> accounts_;
};

TEST_F(Sessions, AnotherPlayersRecordIsRefusedWithoutItsToken) {
    start();
    ASSERT_EQ(accounts_->post("/chess/regedit", {{"uid", "victim"}}).body["result"], "ok");
    ASSERT_EQ(accounts_->post("/chess/regedit", {{"uid", "thief"}}).body["result"], "ok");
    ASSERT_EQ(accounts_->tokens.size(), 2u);
    // Leaves an unpaid win on the record, so that the reward request below has something to take
    // and its refusal means more than "nopending".
    accounts_->post("/chess/useraction",
                    {{"uid", "victim"}, {"type", "match_win"}, {"video", "0"}, {"level", "1"}});
    const json before = record("victim");

    struct Attack {
        const char* what;
        bool usePost;
        const char* path;
        httplib::Params params;
    };
    const Attack attacks[] = {
        {"read", false, "/chess/userinfo", {{"uid", "victim"}}},
        {"read the app record", false, "/app/userinfo", {{"uid", "victim"}}},
        {"rename",
         true,
         "/oauth_reg",
         {{"unionid", "victim"}, {"nickname", "pwned"}, {"headimgurl", "1"}}},
        {"remove", false, "/chess/userout", {{"uid", "victim"}}},
        {"drain",
         true,
         "/chess/regedit",
         {{"uid", "victim"}, {"tempDouNum", "-3000"}, {"tempDouType", "dou1"}}},
        {"take the reward",
         true,
         "/chess/useraction",
         {{"uid", "victim"}, {"type", "video_win"}, {"video", "1"}, {"level", "1"}}},
        {"spin", false, "/chess/spininfo", {{"uid", "victim"}, {"video", "0"}, {"prize", "1"}}},
    };
    // Each of the four credentials is tried with all seven requests. The last one sends the
    // victim's real token, so only the scheme is wrong there.
    const std::pair<const char*, httplib::Headers> credentials[] = {
        {"no token", {}},
        {"the thief's token", {{"Authorization", "Bearer " + accounts_->tokens["thief"]}}},
        {"a made-up token", {{"Authorization", "Bearer " + std::string(64, 'a')}}},
        {"the wrong scheme", {{"Authorization", "Basic " + accounts_->tokens["victim"]}}},
    };
    for (const auto& [who, headers] : credentials) {
        for (const Attack& a : attacks) {
            // Sent without Accounts, which would add the victim's own token and let the request
            // through.
            Answer got = a.usePost ? post(*cli_, a.path, a.params, headers)
                                   : get(*cli_, a.path, a.params, headers);
            EXPECT_EQ(got.status, 401) << a.what << " with " << who << ": " << got.text;
            EXPECT_EQ(got.body["result"], "error") << a.what;
            EXPECT_TRUE(got.body["msg"].is_string()) << a.what;
            EXPECT_FALSE(got.body.contains("user")) << a.what << ": the record leaked";
        }
    }
    // Comparing the whole record with the one read earlier shows that no refused request changed
    // part of it first.
    EXPECT_EQ(record("victim"), before);
    // The owner still plays.
    EXPECT_EQ(accounts_->post("/chess/regedit", {{"uid", "victim"}}).body["user"]["dou1"],
              before["dou1"]);
}

// A registration's request id is no login: sent again, it answers the same record, and its
// token only to the device proof the registration came with.
TEST_F(Sessions, ALostRegistrationAnswerGivesItsTokenOnlyToTheSameDevice) {
    start();
    const std::string rid = "register-flaky-1";
    const std::string proof = "device-proof-of-the-flaky-phone";
    auto regedit = [&](const httplib::Headers& extra) {
        httplib::Headers h = {{"X-Request-Id", rid}};
        h.insert(extra.begin(), extra.end());
        return post(*cli_, "/chess/regedit", {{"uid", "flaky"}}, h);
    };
    Answer first = regedit({{"X-Device-Proof", proof}});
    ASSERT_TRUE(first.body["token"].is_string()) << first.text;
    accounts_->tokens["flaky"] = first.body["token"];

    struct Case {
        const char* who;
        httplib::Headers headers;
        bool getsTheToken;
    };
    const Case cases[] = {
        {"no device proof", {}, false},
        {"another device", {{"X-Device-Proof", "device-proof-of-another-phone"}}, false},
        {"the same device", {{"X-Device-Proof", proof}}, true},
    };
    for (const Case& c : cases) {
        Answer again = regedit(c.headers);
        ASSERT_EQ(again.status, 200) << c.who << ": " << again.text;
        EXPECT_EQ(again.body["user"], first.body["user"]) << c.who;
        if (c.getsTheToken) {
            EXPECT_EQ(again.body["token"], first.body["token"]) << c.who;
        } else {
            EXPECT_FALSE(again.body.contains("token")) << c.who << ": " << again.text;
        }
    }
    EXPECT_EQ(record("flaky")["dou1"], 2000);
    // Without the request id, the uid is taken.
    EXPECT_EQ(post(*cli_, "/chess/regedit", {{"uid", "flaky"}}).status, 401);
    // The store never holds the id as sent.
    for (const auto& row : db_.rows("SELECT request_id FROM answers")) EXPECT_NE(row[0], rid);
    for (const auto& row : db_.rows("SELECT request_id FROM ledger")) EXPECT_NE(row[0], rid);
}

// A session lives while it is used: past half its idle time a grant hands out a new token,
// and a token unused for the whole idle time no longer opens the record. The account then
// opens again only for the device it was registered from.
TEST_F(Sessions, ATokenUnusedForItsIdleTimeExpiresAndAUsedOneIsReplaced) {
    constexpr int64_t DAY = 86400;
    const std::string proof = "device-proof-of-the-idle-phone";
    auto at = [&](int64_t days) {
        accounts_.reset();
        cli_.reset();
        if (server_) EXPECT_EQ(server_->stop(), 0);
        start({"--session-idle-days", "4", "--clock-offset-seconds", std::to_string(days * DAY)});
    };
    auto withToken = [&](const std::string& token) {
        return get(*cli_, "/chess/userinfo", {{"uid", "idle"}},
                   {{"Authorization", "Bearer " + token}})
            .status;
    };
    at(0);
    Answer first = post(*cli_, "/chess/regedit", {{"uid", "idle"}}, {{"X-Device-Proof", proof}});
    const std::string t1 = first.body["token"];
    // Day 1: not half-way yet; the same token goes on.
    at(1);
    Answer early = post(*cli_, "/chess/signday", {{"uid", "idle"}, {"video", "0"}},
                        {{"Authorization", "Bearer " + t1}});
    EXPECT_EQ(early.body["result"], "ok") << early.text;
    EXPECT_FALSE(early.body.contains("token"));
    // Day 3: past half-way, a grant hands out the next token; both open the record for now.
    at(3);
    Answer later = post(*cli_, "/chess/signday", {{"uid", "idle"}, {"video", "0"}},
                        {{"Authorization", "Bearer " + t1}});
    ASSERT_TRUE(later.body["token"].is_string()) << later.text;
    const std::string t2 = later.body["token"];
    EXPECT_NE(t2, t1);
    EXPECT_EQ(withToken(t1), 200);
    EXPECT_EQ(withToken(t2), 200);
    // Day 5: the first has expired, the second lives.
    at(5);
    EXPECT_EQ(withToken(t1), 401);
    EXPECT_EQ(withToken(t2), 200);
    // Day 8: both have expired; the account opens only for the device that registered it.
    at(8);
    EXPECT_EQ(withToken(t2), 401);
    EXPECT_EQ(post(*cli_, "/chess/regedit", {{"uid", "idle"}}).status, 401);
    EXPECT_EQ(post(*cli_, "/chess/regedit", {{"uid", "idle"}},
                   {{"X-Device-Proof", "device-proof-of-a-thief"}})
                  .status,
              401);
    Answer back = post(*cli_, "/chess/regedit", {{"uid", "idle"}}, {{"X-Device-Proof", proof}});
    ASSERT_TRUE(back.body["token"].is_string()) << back.text;
    EXPECT_EQ(back.body["user"]["dou1"], later.body["user"]["dou1"]);
    EXPECT_EQ(withToken(back.body["token"]), 200);
}

// A refused token for a known uid and an unknown uid cost the address alike, on reads and on
// grants: past the allowance both answer 429, so trying uids cannot tell which exist.
TEST_F(Sessions, ProbingUidsRunsOutOfAllowanceWhetherTheyExistOrNot) {
    start({"--register-burst", "4", "--register-per-minute", "0"});
    ASSERT_EQ(accounts_->post("/chess/regedit", {{"uid", "known"}}).body["result"], "ok");
    struct Probe {
        bool grant;
        const char* uid;
        int status;
    };
    const Probe probes[] = {
        {false, "guess-1", 200},  // "nouser"
        {true, "known", 401},     // no token
        {false, "known", 401},   {true, "guess-2", 429},  {false, "known", 429},
        {true, "known", 429},    {false, "guess-3", 429},
    };
    for (const Probe& pr : probes) {
        Answer a = pr.grant ? post(*cli_, "/chess/signday", {{"uid", pr.uid}, {"video", "0"}})
                            : get(*cli_, "/chess/userinfo", {{"uid", pr.uid}});
        EXPECT_EQ(a.status, pr.status) << pr.uid << (pr.grant ? " grant: " : " read: ") << a.text;
        EXPECT_TRUE(a.body.contains("result")) << a.text;
    }
    EXPECT_EQ(accounts_->post("/chess/regedit", {{"uid", "new-one"}}).status, 429);
    // A known player with its token is not held up.
    EXPECT_EQ(record("known")["dou1"], 2000);
}

// Behind a front every request comes from its address: the allowance counts the client the
// front names, and only when the server was told to trust that front.
TEST_F(Sessions, TheAllowanceCountsTheClientATrustedFrontNames) {
    struct Case {
        std::vector<std::string> flags;
        const char* what;
        // With the header accepted, the second client has an allowance of its own and gets 200.
        // Otherwise all requests count for the address they come from, and this one is past the
        // limit of two.
        int secondClientStatus;  // a registration from another named client, past the first's
    };
    const Case cases[] = {
        {{"--trusted-proxy", "127.0.0.1"}, "behind a trusted front", 200},
        {{}, "a header from anyone else", 429},
        {{"--trusted-proxy", "127.0.0.2"}, "another front trusted", 429},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The database stays the same for all rows, so the row number keeps the uids new. A uid
        // from an earlier row would be refused as taken, with 401, before showing anything about
        // the allowance.
        std::string tag = std::to_string(n++);
        std::vector<std::string> flags = {"--register-burst", "2", "--register-per-minute", "0"};
        flags.insert(flags.end(), c.flags.begin(), c.flags.end());
        start(flags);
        auto from = [&](const char* client, const std::string& uid) {
            return post(*cli_, "/chess/regedit", {{"uid", uid}}, {{"X-Real-IP", client}}).status;
        };
        EXPECT_EQ(from("203.0.113.7", "a1-" + tag), 200) << c.what;
        EXPECT_EQ(from("203.0.113.7", "a2-" + tag), 200) << c.what;
        EXPECT_EQ(from("203.0.113.7", "a3-" + tag), 429) << c.what;
        EXPECT_EQ(from("198.51.100.9", "b1-" + tag), c.secondClientStatus) << c.what;
        accounts_.reset();
        cli_.reset();
        EXPECT_EQ(server_->stop(), 0);
        // Each row needs a server with its own flags, so this one is released before the next
        // start. After the last row the empty pointer also tells TearDown that there is nothing
        // left to stop.
        server_.reset();
    }
}

}  // namespace
