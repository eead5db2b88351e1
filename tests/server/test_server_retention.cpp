// Nothing the server writes grows without bound: answers kept for retries, event reports,
// expired sessions and used login codes are pruned once their time is up, while the ledger and
// every live session stay; event reports come only from players, at a player's pace.

#include <gtest/gtest.h>

#include <string>

#include "tests/server/server_process.h"
#include "tests/support/wait.h"

using namespace xqtest;
using nlohmann::json;

namespace {

constexpr int64_t DAY = 86400;

class Retention : public ::testing::Test {
protected:
    void at(int64_t days, std::vector<std::string> flags = {}) {
        cli_.reset();
        if (server_) EXPECT_EQ(server_->stop(), 0);
        flags.insert(flags.end(), {"--clock-offset-seconds", std::to_string(days * DAY)});
        server_ = std::make_unique<ServerProcess>(db_, flags);
        cli_ = std::make_unique<httplib::Client>(server_->client());
    }
    void TearDown() override {
        cli_.reset();
        if (server_) EXPECT_EQ(server_->stop(), 0);
    }
    int64_t count(const std::string& table) {
        return std::stoll(db_.rows("SELECT count(*) FROM " + table)[0][0]);
    }
    httplib::Headers bearer(const std::string& token) {
        return {{"Authorization", "Bearer " + token}};
    }
    Answer report(const std::string& token) {
        return post(*cli_, "/app/userreport",
                    {{"tempid", "t-1"}, {"event_name", "open_app"}, {"from", "test"}},
                    bearer(token));
    }

    TempDir dir_;
    TestDatabase db_{dir_};
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<httplib::Client> cli_;
};

TEST_F(Retention, OldRowsArePrunedAndWhatIsStillNeededStays) {
    const std::vector<std::string> flags = {"--answer-retention-days", "7",
                                            "--event-retention-days",  "30",
                                            "--session-idle-days",     "60"};
    at(0, flags);
    std::string token = post(*cli_, "/chess/regedit", {{"uid", "p"}}).body["token"];
    for (int i = 0; i < 5; ++i) {
        httplib::Headers h = bearer(token);
        h.emplace("X-Request-Id", "grant-request-" + std::to_string(i));
        ASSERT_EQ(post(*cli_, "/chess/spininfo", {{"uid", "p"}, {"video", "0"}, {"prize", "1"}}, h)
                      .status,
                  200);
        ASSERT_EQ(report(token).body["result"], "ok");
    }
    ASSERT_EQ(count("answers"), 5);
    ASSERT_EQ(count("events"), 5);
    const int64_t ledgerRows = count("ledger");

    struct Step {
        int64_t day;
        bool grant;  // a grant with the first token that day
        int64_t answers, events, sessions;
    };
    const Step steps[] = {
        {6, false, 5, 5, 1},   // nothing is old enough yet
        {8, false, 0, 5, 1},   // no retry comes a week later
        {31, false, 0, 0, 1},  // the reports' month is over
        {40, true, 0, 0, 2},   // used past half its idle time: a new session beside it
        {95, false, 0, 0, 1},  // the first unused for its idle time; the second lives
        {101, false, 0, 0, 0},
    };
    for (const Step& s : steps) {
        at(s.day, flags);
        if (s.grant) {
            Answer g = post(*cli_, "/chess/signday", {{"uid", "p"}, {"video", "0"}}, bearer(token));
            ASSERT_EQ(g.body["result"], "ok") << g.text;
            EXPECT_TRUE(g.body["token"].is_string()) << g.text;
        }
        EXPECT_TRUE(WaitUntil([&] {
            return count("answers") == s.answers && count("events") == s.events &&
                   count("sessions") == s.sessions;
        })) << "day "
            << s.day << ": " << count("answers") << " answers, " << count("events") << " events, "
            << count("sessions") << " sessions";
    }
    // The ledger is the record of every grant: it stays, and still adds up.
    EXPECT_GE(count("ledger"), ledgerRows);
    cli_.reset();
    EXPECT_EQ(server_->stop(), 0);
    server_.reset();
    Audit audit = runAudit(db_);
    EXPECT_EQ(audit.status, 0) << audit.report;
}

TEST_F(Retention, EventReportsAreLimitedPerPlayerAndPerAddress) {
    // A player may send 2 at once, an address 20.
    at(0, {"--report-burst", "2", "--report-per-minute", "0"});
    std::vector<std::string> tokens;
    for (int i = 0; i < 11; ++i) {
        Answer r = post(*cli_, "/chess/regedit", {{"uid", "reporter-" + std::to_string(i)}});
        ASSERT_TRUE(r.body["token"].is_string()) << r.text;
        tokens.push_back(r.body["token"]);
    }
    EXPECT_EQ(report(tokens[0]).status, 200);
    EXPECT_EQ(report(tokens[0]).status, 200);
    Answer third = report(tokens[0]);
    EXPECT_EQ(third.status, 429) << "the player's allowance is spent";
    EXPECT_EQ(third.body["result"], "error");
    // Others from the same address go on until the address's allowance is spent too; every
    // report counts against it, the refused one as well.
    int accepted = 2;
    for (size_t i = 1; i < tokens.size(); ++i) {
        for (int k = 0; k < 2; ++k) accepted += report(tokens[i]).status == 200 ? 1 : 0;
    }
    EXPECT_EQ(accepted, 19);
    EXPECT_EQ(report(tokens[10]).status, 429);
    EXPECT_EQ(count("events"), 19);
}

}  // namespace
