// The server facing hostile peers and a bad disk: floods refused early, slow and idle
// connections dropped without holding up anyone else, a read-only database refused clearly, and
// a server out of file descriptors making room rather than spinning.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/server/server_process.h"

using namespace xqtest;
using nlohmann::json;

namespace {

int connectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void sendAll(int fd, const std::string& s) {
    size_t sent = 0;
    while (sent < s.size()) {
        ssize_t n = send(fd, s.data() + sent, s.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

// Everything the server sends until it closes.
std::string readToEnd(int fd) {
    std::string answer;
    char buf[4096];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, static_cast<size_t>(n));
    return answer;
}

struct Flood {
    std::string answer;  // what the server said
    size_t sent = 0;     // bytes it took before it did
};

// Sends head, then `filler` over and over (up to total bytes) while watching for an answer.
Flood flood(int port, const std::string& head, const std::string& filler, size_t total) {
    Flood f;
    int fd = connectTo(port);
    if (fd < 0) return f;
    sendAll(fd, head);
    fcntl(fd, F_SETFL, O_NONBLOCK);
    size_t offset = 0;
    while (f.sent < total) {
        pollfd p{fd, POLLIN | POLLOUT, 0};
        if (poll(&p, 1, 30000) <= 0) break;
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) break;
        ssize_t n = send(fd, filler.data() + offset, filler.size() - offset, MSG_NOSIGNAL);
        if (n <= 0) break;
        f.sent += static_cast<size_t>(n);
        offset = (offset + static_cast<size_t>(n)) % filler.size();
    }
    fcntl(fd, F_SETFL, 0);
    f.answer = readToEnd(fd);
    close(fd);
    return f;
}

std::string statusLine(const std::string& answer) {
    return answer.substr(0, 12);
}

json bodyOf(const std::string& answer) {
    auto at = answer.find("\r\n\r\n");
    if (at == std::string::npos) return nullptr;
    return json::parse(answer.substr(at + 4), nullptr, false);
}

class Faults : public ::testing::Test {
protected:
    void start(std::vector<std::string> flags = {}) {
        server_ = std::make_unique<ServerProcess>(db_, flags);
        cli_ = std::make_unique<httplib::Client>(server_->client());
        accounts_ = std::make_unique<Accounts>(*cli_);
        ASSERT_EQ(accounts_->post("/chess/regedit", {{"uid", "victim"}}).body["result"], "ok");
    }
    void expectServing() {
        Answer a = accounts_->get("/chess/userinfo", {{"uid", "victim"}});
        EXPECT_EQ(a.status, 200) << a.text;
        EXPECT_EQ(a.body["user"]["dou1"], 2000);
    }
    void TearDown() override {
        accounts_.reset();
        cli_.reset();
        if (server_) {
            EXPECT_EQ(server_->stop(), 0);
        }
    }

    TempDir dir_;
    TestDatabase db_{dir_};
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<httplib::Client> cli_;
    std::unique_ptr<Accounts> accounts_;
};

TEST_F(Faults, FloodsAreRefusedLongBeforeTheyEnd) {
    start();
    constexpr size_t HUNDRED_MB = 100u << 20;
    struct Case {
        const char* what;
        std::string head, filler;
        const char* status;
    };
    const Case cases[] = {
        {"a body without an announced length",
         "POST /chess/regedit HTTP/1.1\r\nHost: x\r\nContent-Type: "
         "application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n",
         "1000\r\n" + std::string(4096, 'a') + "\r\n", "HTTP/1.1 413"},
        {"a body of an announced length",
         "POST /chess/regedit HTTP/1.1\r\nHost: x\r\nContent-Type: "
         "application/x-www-form-urlencoded\r\nContent-Length: " +
             std::to_string(HUNDRED_MB) + "\r\n\r\n",
         std::string(4096, 'a'), "HTTP/1.1 413"},
        {"header lines", "GET /chess/userinfo?uid=victim HTTP/1.1\r\nHost: x\r\n",
         "X-Fill: " + std::string(1000, 'b') + "\r\n", "HTTP/1.1 431"},
    };
    for (const Case& c : cases) {
        Flood f = flood(server_->port(), c.head, c.filler, HUNDRED_MB);
        EXPECT_EQ(statusLine(f.answer), c.status) << c.what;
        EXPECT_EQ(bodyOf(f.answer)["result"], "error") << c.what << ": " << f.answer;
        EXPECT_LT(f.sent, HUNDRED_MB / 4) << c.what << ": read to the end";
        expectServing();
    }
}

TEST_F(Faults, SlowSendersDoNotHoldUpOthers) {
    start({"--max-connections-per-address", "2000"});
    // Five hundred requests that have sent one header line each and go no further.
    std::vector<int> slow;
    for (int i = 0; i < 500; ++i) {
        int fd = connectTo(server_->port());
        ASSERT_GE(fd, 0) << i;
        sendAll(fd, "GET /chess/userinfo?uid=victim HTTP/1.1\r\nHost: x\r\n");
        slow.push_back(fd);
    }
    expectServing();
    for (int fd : slow) close(fd);
}

TEST_F(Faults, DeadlinesAndCapsCloseConnections) {
    start({"--request-deadline-ms", "300", "--idle-timeout-ms", "300",
           "--max-connections-per-address", "8"});
    cli_->stop();  // its kept-alive connection would count against the cap
    // A request begun and never finished is dropped at its deadline.
    int fd = connectTo(server_->port());
    sendAll(fd, "GET /chess/userinfo?uid=victim HTTP/1.1\r\nHost: x\r\n");
    std::string answer = readToEnd(fd);
    close(fd);
    EXPECT_EQ(answer, "");

    // A connection that never sends is closed after the idle time.
    fd = connectTo(server_->port());
    EXPECT_EQ(readToEnd(fd), "");
    close(fd);

    // Past the cap of one address, a connection is refused at once.
    std::vector<int> held;
    for (int i = 0; i < 8; ++i) {
        held.push_back(connectTo(server_->port()));
        // Each is in once it has been answered.
        sendAll(held.back(), "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
        char buf[512];
        ASSERT_GT(recv(held.back(), buf, sizeof buf, 0), 0);
    }
    fd = connectTo(server_->port());
    answer = readToEnd(fd);
    close(fd);
    EXPECT_EQ(statusLine(answer), "HTTP/1.1 429") << answer;
    EXPECT_EQ(bodyOf(answer)["result"], "error");
    for (int h : held) close(h);
}

// Out of descriptors, whether the server started under a low limit (its connection cap then
// comes from it) or the limit fell under it (accept() fails): the oldest idle connections are
// closed to make room, a new client on a connection of its own is answered, and the log says
// so a few times, not in a loop.
enum class OutOf { A_LOW_LIMIT_AT_START, A_LIMIT_LOWERED_WHILE_SERVING };

class Descriptors : public Faults, public ::testing::WithParamInterface<OutOf> {};

TEST_P(Descriptors, IdleConnectionsMakeRoomForANewClient) {
    rlimit mine{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &mine), 0);
    if (GetParam() == OutOf::A_LOW_LIMIT_AT_START) {
        // The server inherits the limit; this process has its own back at once.
        rlimit low = mine;
        low.rlim_cur = 160;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
        start({"--max-connections-per-address", "100000"});
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &mine), 0);
    } else {
#if defined(__SANITIZE_ADDRESS__)
        // UBSan tells readable memory by writing it into a pipe; with no descriptor left that
        // fails, its type check takes a sound object for a bad one and stops the server (a
        // suppression does not reach a check that cannot read the type). The case runs in the
        // ThreadSanitizer build, whose checks need no descriptor.
        GTEST_SKIP() << "the sanitizer's own checks need descriptors this case takes away";
#endif
        start({"--max-connections-per-address", "100000"});
        size_t open = 0;
        for (const auto& e : std::filesystem::directory_iterator(
                 "/proc/" + std::to_string(server_->pid()) + "/fd")) {
            (void)e;
            ++open;
        }
        rlimit low = mine;
        low.rlim_cur = open + 40;
        ASSERT_EQ(prlimit(server_->pid(), RLIMIT_NOFILE, &low, nullptr), 0);
    }
    cli_->stop();
    // Connections that never send a request, more than the descriptors allow.
    std::vector<int> idle;
    for (int i = 0; i < 300; ++i) {
        int fd = connectTo(server_->port());
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
    }
    int fd = connectTo(server_->port());
    ASSERT_GE(fd, 0);
    timeval patience{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    sendAll(fd,
            "GET /chess/userinfo?uid=victim HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
            "Authorization: Bearer " +
                accounts_->tokens["victim"] + "\r\n\r\n");
    std::string answer = readToEnd(fd);
    close(fd);
    for (int h : idle) close(h);
    accounts_.reset();
    cli_.reset();
    int stopped = server_->stop();
    server_.reset();
    std::ifstream in(db_.logFile());
    std::string log;
    int acceptLines = 0;
    for (std::string line; std::getline(in, line);) {
        acceptLines += line.find("accept:") != std::string::npos ? 1 : 0;
        log += line + "\n";
    }
    EXPECT_EQ(statusLine(answer), "HTTP/1.1 200") << answer << "\n" << log;
    EXPECT_EQ(bodyOf(answer)["user"]["dou1"], 2000);
    EXPECT_EQ(stopped, 0) << log;
    EXPECT_LT(acceptLines, 30) << "one line a second at most";
}

INSTANTIATE_TEST_SUITE_P(Faults, Descriptors,
                         ::testing::Values(OutOf::A_LOW_LIMIT_AT_START,
                                           OutOf::A_LIMIT_LOWERED_WHILE_SERVING),
                         [](const auto& info) {
                             return info.param == OutOf::A_LOW_LIMIT_AT_START
                                        ? std::string("ALowLimitAtStart")
                                        : std::string("ALimitLoweredWhileServing");
                         });

TEST(ServerStore, AReadOnlyDatabaseIsRefusedClearly) {
    if (TestDatabase::onPostgresql())
        GTEST_SKIP() << "a file's permissions are a SQLite matter; the PostgreSQL run has "
                        "AnUnreachablePostgresqlIsRefusedWithoutItsPassword";
    TempDir dir;
    const std::string db = dir.file("game.sqlite");
    {
        ServerProcess server(db);
        auto cli = server.client();
        Accounts accounts(cli);
        ASSERT_EQ(accounts.post("/chess/regedit", {{"uid", "p"}}).body["result"], "ok");
        cli.stop();
        ASSERT_EQ(server.stop(), 0);
    }
    auto bytes = [&] {
        std::ifstream in(db, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const std::string before = bytes();
    chmod(dir.path().c_str(), 0555);
    chmod(db.c_str(), 0444);
    // Root writes anything: the server runs as nobody then. Nobody may not write into the
    // sanitizer's report folder, so a report joins the output shown on failure; nor read the
    // suppressions inside root's own checkout (ThreadSanitizer then stops the server, exit
    // 66), which a refusal before any thread starts has no need of.
    // (setpriv itself runs the server: nobody may not reach a build inside root's own folder.)
    std::string cmd =
        std::string("TSAN_OPTIONS=\"$TSAN_OPTIONS log_path=stderr suppressions=\" ") +
        (geteuid() == 0 ? "setpriv --reuid 65534 --regid 65534 --clear-groups " : "") + "'" +
        XQ_SERVER_BIN + "' --port 0 --db '" + db + "' 2>&1";
    FILE* f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    int status = pclose(f);
    chmod(dir.path().c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << out;
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_NE(out.find("cannot use the database " + db), std::string::npos) << out;
    EXPECT_EQ(out.find("listening"), std::string::npos) << out;
    EXPECT_EQ(bytes(), before);
}

// A full disk: grants fail and the log names the full disk as the cause; the audit still runs
// (it only reads); once space returns, grants go on without a restart. A backup copies the
// database while the server serves, and the copy serves in its place.
TEST(ServerStore, AFullDiskStopsGrantsWithItsCauseUntilSpaceReturns) {
    if (TestDatabase::onPostgresql())
        GTEST_SKIP() << "the disk of a PostgreSQL database is the cluster's";
    TempDir dir;
    const std::string disk = dir.file("disk");
    std::filesystem::create_directory(disk);
    if (std::system(("mount -t tmpfs -o size=4m tmpfs '" + disk + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "a small disk needs a tmpfs mount, which needs root";
    struct Unmount {
        std::string at;
        ~Unmount() { std::system(("umount -l '" + at + "'").c_str()); }
    } unmount{disk};
    const std::string db = disk + "/game.sqlite";
    const std::string log = dir.file("server.log");
    ServerProcess server(db, {}, log);
    auto cli = server.client();
    Accounts accounts(cli);
    ASSERT_EQ(accounts.post("/chess/regedit", {{"uid", "p"}}).body["result"], "ok");
    auto grant = [&] {
        // Endgame level 1 won in its one move: a grant that can be claimed again and again.
        return accounts.post("/chess/useraction", {{"uid", "p"},
                                                   {"type", "canju_win"},
                                                   {"video", "0"},
                                                   {"level", "1"},
                                                   {"json", R"({"steps":"r,4,5,3,5"})"}});
    };
    ASSERT_EQ(grant().body["result"], "ok");

    // Fill the disk to the last byte.
    const std::string filler = disk + "/filler";
    {
        int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
        std::string block(1 << 16, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        std::string byte(1, 'x');
        while (write(fd, byte.data(), 1) > 0) {
        }
        close(fd);
    }
    int refused = 0;
    for (int i = 0; i < 200 && refused == 0; ++i) refused += grant().status == 503 ? 1 : 0;
    EXPECT_EQ(refused, 1) << "grants go on writing into a full disk";
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("the disk of the database is full"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("no transaction is active"), std::string::npos) << text.str();
    Audit full = runAudit(db);
    EXPECT_EQ(full.status, 0) << full.report;

    // Space returns: grants go on by themselves.
    std::filesystem::remove(filler);
    Answer again = grant();
    EXPECT_EQ(again.status, 200) << again.text;
    EXPECT_EQ(again.body["result"], "ok");

    // A copy made while serving holds the record as it is now.
    const std::string copy = dir.file("copy.sqlite");
    std::string cmd =
        std::string("'") + XQ_SERVER_BIN + "' --backup '" + copy + "' --db '" + db + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    const json record = accounts.get("/chess/userinfo", {{"uid", "p"}}).body["user"];
    cli.stop();
    EXPECT_EQ(server.stop(), 0);
    Audit audit = runAudit(copy);
    EXPECT_EQ(audit.status, 0) << audit.report;
    ServerProcess restored(copy, {}, log);
    auto cli2 = restored.client();
    Accounts back(cli2);
    back.tokens = accounts.tokens;
    EXPECT_EQ(back.get("/chess/userinfo", {{"uid", "p"}}).body["user"], record);
    cli2.stop();
    EXPECT_EQ(restored.stop(), 0);
}

// The address may carry a password; what the server says about it never does.
TEST(ServerStore, AnUnreachablePostgresqlIsRefusedWithoutItsPassword) {
    std::string cmd = std::string("'") + XQ_SERVER_BIN +
                      "' --port 0 --db 'postgresql://player:pw-not-for-logs@127.0.0.1:1/game' 2>&1";
    FILE* f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    int status = pclose(f);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << out;
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_NE(out.find("cannot use the database postgresql 127.0.0.1:1/game"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("pw-not-for-logs"), std::string::npos) << out;
    EXPECT_EQ(out.find("listening"), std::string::npos) << out;
}

}  // namespace
