// Behind the front of deploy/ (nginx, three processes on one PostgreSQL database), one process
// killed under load costs the clients no more than the requests it held at that moment: the
// rest go to the other two, and every acknowledged grant adds up.

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "tests/server/server_process.h"
#include "tests/support/wait.h"

using namespace xqtest;
using nlohmann::json;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::string s;
    std::getline(in, s);
    return s;
}

// deploy/run-cluster in the background, stopped with its processes when the guard goes.
class Cluster {
public:
    Cluster(int processes, const std::string& db, const std::string& work) : work_(work) {
        std::string cmd = "XQ_SERVER='" + std::string(XQ_SERVER_BIN) +
                          "' FRONT_RATE=100000 FRONT_BURST=100000 FRONT_CONNECTIONS=10000 "
                          "SERVER_FLAGS='--db-connections 4 --register-burst 100000' "
                          "bash deploy/run-cluster " +
                          std::to_string(processes) + " '" + db + "' '" + work + "' >'" + work +
                          "/run.out' 2>&1 & echo $! >'" + work + "/cluster.pid'";
        std::filesystem::create_directories(work);
        if (std::system(cmd.c_str()) != 0) return;
        WaitUntil([&] { return !readFile(work + "/front").empty(); });
        front_ = readFile(work + "/front");
    }
    ~Cluster() {
        std::string pid = readFile(work_ + "/cluster.pid");
        if (pid.empty()) return;
        kill(std::stoi(pid), SIGTERM);
        // It removes its front file once it has stopped what it started.
        WaitUntil([&] { return !std::filesystem::exists(work_ + "/front"); });
    }
    const std::string& front() const { return front_; }
    pid_t process(int i) const {
        return std::stoi(readFile(work_ + "/server-" + std::to_string(i) + ".pid"));
    }

private:
    std::string work_, front_;
};

TEST(Failover, OneOfThreeProcessesKilledCostsOnlyTheRequestsItHeld) {
    if (!TestDatabase::onPostgresql())
        GTEST_SKIP() << "several processes share a PostgreSQL database, not a SQLite file";
    if (!std::filesystem::exists("/usr/sbin/nginx") && std::system("command -v nginx >/dev/null"))
        GTEST_SKIP() << "nginx is missing (scripts/install-deps)";
    constexpr int CLIENTS = 12;
    TempDir dir;
    TestDatabase db(dir);
    Cluster cluster(3, db.url(), dir.file("cluster"));
    ASSERT_FALSE(cluster.front().empty()) << readFile(dir.file("cluster/run.out"));
    const std::string host = cluster.front().substr(0, cluster.front().find(':'));
    const int port = std::stoi(cluster.front().substr(cluster.front().find(':') + 1));

    std::map<std::string, std::string> tokens;
    {
        httplib::Client setup(host, port);
        Accounts accounts(setup);
        for (int c = 0; c < CLIENTS; ++c) {
            Answer a = accounts.post("/chess/regedit", {{"uid", "failover-" + std::to_string(c)}});
            ASSERT_EQ(a.body["result"], "ok") << a.text;
        }
        tokens = accounts.tokens;
    }

    // Each client sends paid spins, one at a time; one the front failed is sent again under
    // its request id, as the game's client retries it.
    std::atomic<bool> killed{false}, done{false};
    std::atomic<int> errors{0}, lateErrors{0}, answered{0};
    std::atomic<int64_t> killedAt{0};
    std::mutex mutex;
    std::map<std::string, int64_t> expected;
    auto nowMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    std::vector<std::thread> clients;
    for (int c = 0; c < CLIENTS; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client cli(host, port);
            cli.set_read_timeout(30);
            Accounts mine(cli);
            mine.tokens = tokens;
            const std::string uid = "failover-" + std::to_string(c);
            int64_t paid = 0;
            for (int i = 0; !done; ++i) {
                std::string rid = "failover-" + std::to_string(c) + "-" + std::to_string(i);
                httplib::Params spin = {{"uid", uid}, {"video", "0"}, {"prize", "1"}};
                Answer a = mine.post("/chess/spininfo", spin, rid);
                if (a.status != 200) {
                    ++errors;
                    // Long after the kill the front knows the process is gone.
                    if (killed && nowMs() - killedAt > 1000) ++lateErrors;
                    a = mine.post("/chess/spininfo", spin, rid);
                    if (a.status != 200) {
                        ++errors;
                        continue;
                    }
                }
                ++answered;
                // A player out of beans is answered "nobeans", and nothing moves.
                if (a.body["result"] != "ok") continue;
                for (const json& slot : a.body["spin"]) {
                    if (slot["isPrize"] == "1") paid += slot["num"].get<int64_t>() - 888;
                }
            }
            std::lock_guard lock(mutex);
            expected[uid] = 2000 + paid;
        });
    }
    bool loaded = WaitUntil([&] { return answered > 200; });
    bool carriedOn = false;
    if (loaded) {
        killedAt = nowMs();
        killed = true;
        kill(cluster.process(2), SIGKILL);
        int before = answered;
        // Long enough for the front to have given up on the process many times over.
        carriedOn = WaitUntil([&] { return answered > before + 600 && nowMs() - killedAt > 3000; });
    }
    done = true;
    for (auto& t : clients) t.join();
    ASSERT_TRUE(loaded) << errors << " errors";
    ASSERT_TRUE(carriedOn) << errors << " errors";

    EXPECT_LE(errors.load(), CLIENTS) << "more failures than requests in flight at the kill";
    RecordProperty("errors", errors.load());
    EXPECT_EQ(lateErrors.load(), 0);
    httplib::Client check(host, port);
    Accounts accounts(check);
    accounts.tokens = tokens;
    for (const auto& [uid, dou1] : expected) {
        EXPECT_EQ(accounts.get("/chess/userinfo", {{"uid", uid}}).body["user"]["dou1"], dou1)
            << uid;
    }
    Audit audit = runAudit(db);
    EXPECT_EQ(audit.status, 0) << audit.report;
}

}  // namespace
