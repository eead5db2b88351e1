// The game against faults, headless: the server killed or stalled during the registration, a
// peer answering HTML or a record cut short, a damaged store file, a damaged level file, the
// disk full under the store. Each shows what the player sees and that nothing was lost: the
// beans on the server and the pending match stake.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include "engine/log.h"
#include "engine/store.h"
#include "tests/e2e/game_launch.h"
#include "tests/support/bad_peer.h"

namespace xqtest {
using namespace xq;
namespace {

namespace fs = std::filesystem;

const std::string NO_NETWORK = "请连接网络后重试";

class ClientFaults : public GameLaunch {
protected:
    ClientFaults() {
        setLogSink([this](LogLevel, const std::string& line) {
            std::lock_guard<std::mutex> l(logMutex_);
            log_.push_back(line);
        });
    }
    ~ClientFaults() override {
        stopGame();
        setLogSink({});
    }
    // The game started with the consent given, as on every start after the first.
    void start(const std::string& serverUrl, std::vector<std::string> args = {}) {
        launch(serverUrl, "1", std::move(args));
        app().SetPrivacy();
    }
    // A match stake owed from an earlier run, stored before the game starts.
    void owe(int stake) {
        KeyValueStore s(data_.file("store.sqlite3"));
        s.setString(ConstantValue::TEMP_DOU1, std::to_string(stake));
    }
    std::string owed() { return store().getString(ConstantValue::TEMP_DOU1, "0"); }
    bool logged(const std::string& part) {
        std::lock_guard<std::mutex> l(logMutex_);
        for (const auto& line : log_)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    std::string logText() {
        std::lock_guard<std::mutex> l(logMutex_);
        std::string all;
        for (const auto& line : log_) all += line + "\n";
        return all;
    }
    // The registration failed: the retry button and the toast, and the stake still owed.
    void expectRegistrationRefused(int stake) {
        ASSERT_TRUE(until([&] { return retryShown(); }));
        EXPECT_EQ(app().ToastList.count(NO_NETWORK), 1u);
        EXPECT_FALSE(atHome());
        EXPECT_EQ(owed(), std::to_string(stake)) << "the stake stays owed";
    }
    // A tap on retry against a server that answers: home, the stake charged once.
    void retryAndExpectCharged(int beans) {
        ASSERT_TRUE(d_->tap("start/buttonRetry"));
        ASSERT_TRUE(until([&] { return atHome(); }));
        EXPECT_EQ(user()->entity.user.dou1, beans);
        EXPECT_EQ(owed(), "0");
    }
    std::string db_ = serverDir_.file("s.sqlite");
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

// Step 1. The server goes away with the registration and its stake in flight.

TEST_F(ClientFaults, ServerKilledDuringTheRegistrationThenBackChargesTheStakeOnce) {
    owe(-500);
    int port = 0;
    {
        ServerProcess server(db_);
        port = server.port();
        server.pause();
        start(url(server));
        ASSERT_TRUE(until([&] { return user() && user()->pendingRequests() == 1; }));
        server.crash();
        expectRegistrationRefused(-500);
    }
    ServerProcess server(db_, {"--port", std::to_string(port)});
    retryAndExpectCharged(2000 - 500);
    EXPECT_EQ(runAudit(db_).status, 0) << runAudit(db_).report;
}

TEST_F(ClientFaults, AnAnswerLostToTheTimeOutIsNotChargedTwiceOnTheRetry) {
    owe(-500);
    ServerProcess server(db_);
    server.pause();
    start(url(server));
    // The server holds the request past the client's 3 s time-out, then takes it.
    expectRegistrationRefused(-500);
    server.resume();
    // It registered the player and took the stake (the answer found no one to read it).
    ASSERT_TRUE(WaitUntil([&] {
        return runAudit(db_).report.find("1 players, 2 ledger rows") != std::string::npos;
    }));
    retryAndExpectCharged(2000 - 500);
    EXPECT_EQ(runAudit(db_).status, 0) << runAudit(db_).report;
}

// Step 2. Answers that are not the server's record.

std::string httpAnswer(const std::string& status, const std::string& type, const std::string& body,
                       size_t announced = 0) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(announced ? announced : body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

TEST_F(ClientFaults, HtmlOrCutAnswersRefuseTheRegistrationAndKeepTheStake) {
    const std::string html = "<!DOCTYPE html><html><body><h1>Welcome</h1></body></html>";
    const std::string record = R"({"result":"ok","user":{"unionid":"x","dou1":99999,"can)";
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"an HTML page", httpAnswer("200 OK", "text/html", html)},
        {"a proxy's error page", httpAnswer("502 Bad Gateway", "text/html", html)},
        {"a record cut short", httpAnswer("200 OK", "application/json", record)},
        {"a body shorter than announced", httpAnswer("200 OK", "application/json", record, 400)},
        {"an empty answer", httpAnswer("200 OK", "application/json", "")},
        {"bytes that are not HTTP",
         std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11)},
    };
    owe(-500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BadPeer peer(c.bytes);
        start(peer.url());
        expectRegistrationRefused(-500);
        EXPECT_GE(peer.connections(), 1);
        EXPECT_TRUE(logged("/chess/regedit")) << logText();
        std::lock_guard<std::mutex> l(logMutex_);
        log_.clear();
    }
    // The real server at last: the stake is charged once, the record is the server's.
    ServerProcess server(db_);
    start(url(server));
    ASSERT_TRUE(until([&] { return atHome(); }));
    EXPECT_EQ(user()->entity.user.dou1, 2000 - 500);
    EXPECT_EQ(owed(), "0");
}

// Step 3. The store file damaged between two runs.

// Overwrites size bytes of file at offset with a pattern no store holds.
void damage(const std::string& file, std::streamoff offset, size_t size) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    f << std::string(size, '\xA5');
}

TEST_F(ClientFaults, ADamagedStoreIsMovedAsideAndTheGameGoesOn) {
    ServerProcess server(db_);
    struct Case {
        const char* name;
        std::streamoff offset;
        size_t size;
        bool keepsAccount;  // the token could still be read
    } cases[] = {{"the key index", 2 * 4096, 4096, true}, {"the header", 0, 100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owe(-300);
        start(url(server));
        ASSERT_TRUE(until([&] { return atHome(); }));
        const std::string uid = user()->entity.user.unionid;
        const int beans = user()->entity.user.dou1;
        stopGame();
        owe(-200);
        damage(data_.file("store.sqlite3"), c.offset, c.size);

        start(url(server));
        ASSERT_TRUE(until([&] { return atHome() || retryShown(); })) << logText();
        EXPECT_TRUE(logged("moved aside")) << logText();
        ASSERT_TRUE(atHome()) << logText();
        if (c.keepsAccount) {
            EXPECT_EQ(user()->entity.user.unionid, uid) << "the same player";
            EXPECT_EQ(user()->entity.user.dou1, beans - 200) << "the stake read back, charged";
        } else {
            // The proof of the old account is gone with the file: a new account, not a
            // start-up that never gets past the door. The old record stays on the server.
            EXPECT_TRUE(logged("registering a new account")) << logText();
            EXPECT_NE(user()->entity.user.unionid, uid);
            EXPECT_EQ(user()->entity.user.dou1, 2000);
        }
        EXPECT_EQ(owed(), "0");
        stopGame();
    }
    EXPECT_EQ(runAudit(db_).status, 0) << runAudit(db_).report;
}

// Step 4. A level file of the user data damaged between the map and the table.

TEST_F(ClientFaults, ADamagedLevelFileLeavesTheTableWithAToastAndLosesNothing) {
    ServerProcess server(db_);
    start(url(server));
    ASSERT_TRUE(until([&] { return atHome(); }));
    const int beans = user()->entity.user.dou1, canju = user()->GetCanju();
    stopGame();
    const fs::path level = fs::path(data_.path()) / "Resources" / "canju3.json";
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // none: a folder of that name
        bool broken;                       // else the shipped level plays
    } cases[] = {{"garbage", std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16), true},
                 {"empty", "", true},
                 {"cut short", R"({"state":1,"pieces":[{"name":"che","x":0,)", true},
                 {"a folder", std::nullopt, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(level);
        fs::create_directories(level.parent_path());
        if (c.bytes) {
            std::ofstream(level, std::ios::binary) << *c.bytes;
        } else {
            fs::create_directories(level);
        }
        start(url(server), {"--level", "3"});
        if (c.broken) {
            ASSERT_TRUE(until([&] { return app().ToastList.count("关卡数据损坏") == 1; }))
                << logText();
            // Back to the level map the shortcut set (page 1).
            ASSERT_TRUE(until([&] { return d_->find("select3") != nullptr; }));
            EXPECT_EQ(d_->find("game"), nullptr);
            EXPECT_TRUE(logged("canju3")) << logText();
        } else {
            ASSERT_TRUE(until([&] { return d_->find("game") != nullptr; }));
            EXPECT_EQ(app().ToastList.count("关卡数据损坏"), 0u);
        }
        EXPECT_EQ(user()->entity.user.dou1, beans);
        EXPECT_EQ(user()->GetCanju(), canju);
        EXPECT_TRUE(fs::exists(level)) << "the player's file is left as it is";
        stopGame();
    }
}

// Step 5. The disk full while the store writes.

// Writes that would grow any file fail as on a full disk (EFBIG instead of ENOSPC: the same
// failed write for the store), until the guard ends.
class DiskFull {
public:
    DiskFull() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit full = saved_;
        full.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &full);
    }
    ~DiskFull() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(ClientFaults, TheDiskFullUnderTheStoreIsLoggedAndTheGameGoesOn) {
    ServerProcess server(db_);
    start(url(server));
    ASSERT_TRUE(until([&] { return atHome(); }));
    const std::string uid = user()->entity.user.unionid;
    int afterSign = 0;
    {
        DiskFull full;
        EXPECT_EQ(app().SwitchBG(), 0);
        user()->SaveDou(-300, "dou1", false);
        std::optional<bool> got;
        user()->GetSignDay(
            d_->engine().root()->addChild("sign"), [&](bool v) { got = v; }, "0", true);
        ASSERT_TRUE(until([&] { return got.has_value(); }));
        EXPECT_TRUE(*got) << "the server still answers";
        afterSign = user()->entity.user.dou1;
        EXPECT_TRUE(logged("store: writing")) << logText();
        EXPECT_EQ(owed(), "-300") << "held in memory";
        EXPECT_EQ(app().SwitchBG(), 1);
        d_->advance(1);
        EXPECT_TRUE(atHome());
    }
    // Space again: the next write lands, and the next run reads it.
    user()->SaveDou(-200, "dou1", true);
    stopGame();
    start(url(server));
    ASSERT_TRUE(until([&] { return atHome(); }));
    EXPECT_EQ(user()->entity.user.unionid, uid);
    EXPECT_EQ(user()->entity.user.dou1, afterSign - 200) << "charged the stake stored last";
    EXPECT_EQ(owed(), "0");
}

}  // namespace
}  // namespace xqtest
