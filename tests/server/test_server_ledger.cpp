// The grant ledger: every change of a balance is a row beside it, a retried request is paid
// once, and `--audit` tells whether the balances add up.

#include <gtest/gtest.h>

#include "tests/server/server_process.h"

using namespace xqtest;
using nlohmann::json;

namespace {

// Runs grants through a server, stops it, and lets the audit compare the stored balances with the
// ledger rows. The server is not started by the fixture's setup: a test calls start() itself, so
// it can first put an older database in place. It calls stop() before the audit, so that no grant
// is still under way while the sums are taken. The temporary database outlives the server, which
// lets a test change it by hand between two audits.
class Ledger : public ::testing::Test {
protected:
    void start() {
        server_ = std::make_unique<ServerProcess>(db_);
        cli_ = std::make_unique<httplib::Client>(server_->client());
        accounts_ = std::make_unique<Accounts>(*cli_);
    }
    // The clients go first, since an open connection would delay the shutdown.
    void stop() {
        accounts_.reset();
        cli_.reset();
        EXPECT_EQ(server_->stop(), 0);
        server_.reset();
    }
    int64_t dou1(const std::string& uid) {
        return accounts_->get("/chess/userinfo", {{"uid", uid}}).body["user"]["dou1"];
    }

    TempDir dir_;
    TestDatabase db_{dir_};
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<httplib::Client> cli_;
    std::unique_ptr<Accounts> accounts_;
};

TEST_F(Ledger, ARetriedGrantIsAnsweredAgainAndPaidOnce) {
    start();
    struct Case {
        const char* path;
        httplib::Params params;
    };
    const Case cases[] = {
        {"/chess/signday", {{"video", "1"}}},
        {"/chess/useraction", {{"type", "video_free"}, {"video", "1"}, {"level", "0"}}},
        {"/chess/useraction", {{"type", "match_begin"}, {"video", "0"}, {"level", "2"}}},
        {"/chess/spininfo", {{"prize", "1"}, {"video", "0"}}},
        {"/chess/regedit", {{"tempDouNum", "-700"}, {"tempDouType", "dou1"}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string uid = "retry-" + std::to_string(n++);
        ASSERT_EQ(accounts_->post("/chess/regedit", {{"uid", uid}}).body["result"], "ok");
        httplib::Params params = c.params;
        params.emplace("uid", uid);
        std::string rid = "req-" + uid + "-0001";
        Answer first = accounts_->post(c.path, params, rid);
        ASSERT_EQ(first.body["result"], "ok") << c.path << first.text;
        int64_t after = dou1(uid);
        EXPECT_NE(after, 2000) << c.path;
        // The time-out case: the same request again, as a client that never saw the answer.
        Answer again = accounts_->post(c.path, params, rid);
        EXPECT_EQ(again.body, first.body) << c.path;
        EXPECT_EQ(dou1(uid), after) << c.path << ": paid twice";
        // A new request id is a new request.
        Answer next = accounts_->post(c.path, params, rid + "b");
        EXPECT_EQ(next.status, 200) << c.path;
    }
    stop();
    Audit audit = runAudit(db_);
    EXPECT_EQ(audit.status, 0) << audit.report;
    EXPECT_NE(audit.report.find("every balance equals its ledger"), std::string::npos);
}

TEST_F(Ledger, TheAuditNamesEveryBalanceThatDiffersFromItsLedger) {
    start();
    for (const char* uid : {"honest", "tampered", "leaving"})
        ASSERT_EQ(accounts_->post("/chess/regedit", {{"uid", uid}}).body["result"], "ok");
    accounts_->post("/chess/signday", {{"uid", "honest"}, {"video", "0"}});
    accounts_->post("/chess/userout", {{"uid", "leaving"}});
    stop();
    // The audit must pass before the tampering, so that the later status 3 can come from nothing
    // else. By now it has also seen a signed-in player and one who left.
    EXPECT_EQ(runAudit(db_).status, 0) << runAudit(db_).report;

    // Goes past the server, so no ledger row is written: the balance becomes 2000 + 5000 = 7000
    // while the ledger still adds up to 2000.
    db_.sql("UPDATE players SET dou1 = dou1 + 5000 WHERE uid = 'tampered'");
    Audit audit = runAudit(db_);
    EXPECT_EQ(audit.status, 3);
    EXPECT_NE(audit.report.find("tampered: balance 7000, ledger 2000"), std::string::npos)
        << audit.report;
    // A player whose balance changed through the server must not be listed.
    EXPECT_EQ(audit.report.find("honest"), std::string::npos) << audit.report;
}

TEST_F(Ledger, ABalanceFromBeforeTheLedgerOpensIt) {
    if (TestDatabase::onPostgresql())
        GTEST_SKIP() << "the PostgreSQL store began with the ledger: no older database to open";
    // A database as the server kept it before the ledger: players and their balances only.
    db_.sql(R"sql(
CREATE TABLE players (id INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT NOT NULL UNIQUE,
    nickname TEXT NOT NULL, headimgurl TEXT NOT NULL, dou1 INTEGER NOT NULL,
    dou2 INTEGER NOT NULL, win INTEGER NOT NULL, lose INTEGER NOT NULL, draw INTEGER NOT NULL,
    canju INTEGER NOT NULL, offline_at INTEGER NOT NULL, pending_outcome TEXT NOT NULL,
    pending_room INTEGER NOT NULL);
INSERT INTO players VALUES (100001, 'old-timer', 'x', '1', 123456, 0, 9, 2, 0, 4, 0, '', 0);
PRAGMA user_version = 1;
)sql");
    start();
    accounts_->tokens.clear();
    // The old player still plays, and the balance goes on from what it was.
    Answer a = accounts_->post("/chess/regedit", {{"uid", "old-timer"}});
    // Registering a known uid must give back the existing record, not a new one with 2000.
    ASSERT_EQ(a.body["user"]["dou1"], 123456) << a.text;
    accounts_->post("/chess/signday", {{"uid", "old-timer"}, {"video", "0"}});
    stop();
    Audit audit = runAudit(db_);
    EXPECT_EQ(audit.status, 0) << audit.report;
}

// A database from before request ids were hashed: its kept answers are still found by a retry
// (the ids are hashed on the way in), so an upgrade pays no retried grant twice.
TEST_F(Ledger, AnswersKeptBeforeRequestIdsWereHashedStillAnswerTheirRetries) {
    start();
    std::string token = accounts_->post("/chess/regedit", {{"uid", "p"}}).body["token"];
    const httplib::Params spin = {{"uid", "p"}, {"video", "0"}, {"prize", "1"}};
    Answer first = accounts_->post("/chess/spininfo", spin, "spin-before-the-upgrade");
    ASSERT_EQ(first.body["result"], "ok") << first.text;
    stop();
    // Back to the previous schema: ids as the client sent them, no proofs, no devices.
    const bool pg = TestDatabase::onPostgresql();
    db_.sql(std::string("UPDATE answers SET request_id = 'spin-before-the-upgrade';"
                        "UPDATE ledger SET request_id = 'spin-before-the-upgrade' "
                        "WHERE request_id <> '';"
                        "ALTER TABLE answers DROP COLUMN proof_hash;"
                        "ALTER TABLE answers DROP COLUMN masked_token;"
                        "DROP TABLE devices;") +
            (pg ? "DROP INDEX answers_at; DROP INDEX events_at; DROP INDEX login_codes_used;"
                  "DROP INDEX sessions_token; DROP INDEX sessions_created;"
                  "UPDATE schema_version SET version = 1;"
                : "PRAGMA user_version = 2;"));
    start();
    accounts_->tokens["p"] = token;
    Answer again = accounts_->post("/chess/spininfo", spin, "spin-before-the-upgrade");
    EXPECT_EQ(again.body, first.body) << again.text;
    EXPECT_EQ(dou1("p"), first.body["user"]["dou1"]);
    for (const auto& row : db_.rows("SELECT request_id FROM answers UNION ALL "
                                    "SELECT request_id FROM ledger WHERE request_id <> ''"))
        EXPECT_NE(row[0], "spin-before-the-upgrade");
    stop();
    Audit audit = runAudit(db_);
    EXPECT_EQ(audit.status, 0) << audit.report;
}

}  // namespace
