// Malformed and hostile requests: each is answered with an error (or a harmless refusal) and
// the server goes on serving.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/server/server_process.h"

using namespace xqtest;
using nlohmann::json;

namespace {

// Starts a server on a fresh temporary database for each test and registers the player "victim",
// whose record then serves as the witness. After a request that was refused or stored as plain
// text, the tests read that record again: an answer proves the process lives, and a balance still
// at 2000 proves nothing was paid. Bad parameters travel through the ordinary client, while broken
// HTTP goes out over a bare socket, because a client library would not send it. Teardown lets go
// of the clients before it stops the server.
class ServerInput : public ::testing::Test {
protected:
    // The server comes first because the client is made from it, and Accounts works through that
    // client. A failed assertion here keeps the test body from running, though TearDown still
    // runs.
    void SetUp() override {
        server_ = std::make_unique<ServerProcess>(db_);
        cli_ = std::make_unique<httplib::Client>(server_->client());
        accounts_ = std::make_unique<Accounts>(*cli_);
        ASSERT_EQ(accounts_->post("/chess/regedit", {{"uid", "victim"}}).body["result"], "ok");
    }
    // Holds only while the test has done nothing that pays or charges victim, as 2000 is the
    // balance straight after registration. The assertion leaves this helper alone, so a caller's
    // loop goes on to its next case.
    void expectStillServing() {
        Answer a = accounts_->get("/chess/userinfo", {{"uid", "victim"}});
        ASSERT_EQ(a.status, 200);
        EXPECT_EQ(a.body["user"]["dou1"], 2000);  // and nothing was granted by the bad input
    }
    // Sends raw bytes and returns the status line of the answer.
    std::string raw(const std::string& request) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(server_->port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A refused connection yields an empty string, which matches no expected status, so the
        // case fails by comparison.
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd);
            return "";
        }
        size_t sent = 0;
        while (sent < request.size()) {
            // One send may take only part of the data, as with the one-megabyte body, so the loop
            // goes on from what was accepted. MSG_NOSIGNAL turns a connection closed by the server
            // into an error return; a SIGPIPE would end the whole test program.
            ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            // Stops sending but still reads: the server may have answered before it closed its
            // side.
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        std::string answer;
        char buf[4096];
        ssize_t n;
        // The status line is all a case needs: waiting for the close would wait for the
        // server's keep-alive time-out on the cases that leave the connection open.
        while (answer.find("\r\n") == std::string::npos && (n = recv(fd, buf, sizeof buf, 0)) > 0)
            answer.append(buf, static_cast<size_t>(n));
        close(fd);
        // If the peer closed before a line end came, find gives npos and the whole partial answer
        // is returned, possibly empty.
        return answer.substr(0, answer.find("\r\n"));
    }

    // The clients go before the server because an open keep-alive connection would hold up its
    // shutdown.
    void TearDown() override {
        accounts_.reset();
        cli_.reset();
        EXPECT_EQ(server_->stop(), 0);
    }

    // Order matters: db_ is built from dir_, and members are destroyed in reverse, so the database
    // is gone before its directory is.
    TempDir dir_;
    TestDatabase db_{dir_};
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<httplib::Client> cli_;
    std::unique_ptr<Accounts> accounts_;
};

// One request and the status it must get; "what" appears only in failure messages, to tell the
// rows apart.
struct BadRequestCase {
    const char* what;
    bool usePost;
    const char* path;
    httplib::Params params;
    int status;
};

TEST_F(ServerInput, MalformedParametersAreClientErrors) {
    const std::string longUid(129, 'a');
    // Two thousand digits fit no built-in integer type, so the level must be refused at
    // conversion, before a range check could see a wrapped value.
    const std::string huge(2000, '9');
    // Params is a multimap, which is how the "uid twice" row can carry two values under one key.
    // The rows name victim wherever the fault lies in another parameter, so a request wrongly
    // accepted would act on a real player.
    const BadRequestCase cases[] = {
        {"missing uid", false, "/chess/userinfo", {}, 400},
        {"empty uid", false, "/chess/userinfo", {{"uid", ""}}, 400},
        {"uid too long", false, "/chess/userinfo", {{"uid", longUid}}, 400},
        {"SQL in uid", false, "/chess/userinfo", {{"uid", "victim' OR '1'='1"}}, 400},
        {"SQL in uid, registration",
         true,
         "/chess/regedit",
         {{"uid", "x'); DROP TABLE players;--"}},
         400},
        {"bad UTF-8 uid", false, "/chess/userinfo", {{"uid", "vic\xff\xfetim"}}, 400},
        {"uid twice",
         false,
         "/chess/signday",
         {{"uid", "victim"}, {"uid", "other"}, {"video", "1"}},
         400},
        {"missing video", false, "/chess/signday", {{"uid", "victim"}}, 400},
        {"video not a flag", false, "/chess/signday", {{"uid", "victim"}, {"video", "5"}}, 400},
        {"add not a number",
         false,
         "/chess/signadd",
         {{"uid", "victim"}, {"add", "3; DELETE"}},
         400},
        {"add out of range", false, "/chess/signadd", {{"uid", "victim"}, {"add", "9"}}, 400},
        {"missing prize", false, "/chess/spininfo", {{"uid", "victim"}, {"video", "0"}}, 400},
        {"negative offline claim",
         false,
         "/chess/offlineinfo",
         {{"uid", "victim"}, {"num", "-500"}, {"video", "0"}},
         400},
        {"huge offline claim",
         false,
         "/chess/offlineinfo",
         {{"uid", "victim"}, {"num", "99999999999999999999"}, {"video", "1"}},
         400},
        {"offline claim as float",
         false,
         "/chess/offlineinfo",
         {{"uid", "victim"}, {"num", "1e9"}, {"video", "1"}},
         400},
        {"unknown action",
         true,
         "/chess/useraction",
         {{"uid", "victim"}, {"type", "grant_me"}, {"video", "1"}, {"level", "1"}},
         400},
        {"room out of range",
         true,
         "/chess/useraction",
         {{"uid", "victim"}, {"type", "match_win"}, {"video", "0"}, {"level", "9"}},
         400},
        {"huge level",
         true,
         "/chess/useraction",
         {{"uid", "victim"}, {"type", "canju_win"}, {"video", "0"}, {"level", huge}},
         400},
        {"missing level",
         true,
         "/chess/useraction",
         {{"uid", "victim"}, {"type", "video_free"}, {"video", "0"}},
         400},
        {"missing nickname", true, "/oauth_reg", {{"unionid", "wx1"}, {"headimgurl", "1"}}, 400},
        {"nickname too long",
         true,
         "/oauth_reg",
         {{"unionid", "wx1"}, {"nickname", std::string(200, 'n')}, {"headimgurl", "1"}},
         400},
        {"bad UTF-8 nickname",
         true,
         "/oauth_reg",
         {{"unionid", "wx1"}, {"nickname", "\xc3\x28"}, {"headimgurl", "1"}},
         400},
        {"overlong UTF-8",
         true,
         "/oauth_reg",
         {{"unionid", "wx1"}, {"nickname", "\xc0\xaf"}, {"headimgurl", "1"}},
         400},
        {"control character",
         true,
         "/oauth_reg",
         {{"unionid", "wx1"}, {"nickname", "a\nb"}, {"headimgurl", "1"}},
         400},
        {"missing code", false, "/seesionkey_xcx", {}, 400},
        {"missing event", true, "/app/userreport", {{"tempid", "t"}}, 400},
        {"unknown path", false, "/chess/grantall", {{"uid", "victim"}}, 404},
        {"shutdown route", false, "/shutdown", {}, 404},
    };
    for (const auto& c : cases) {
        Answer a = c.usePost ? accounts_->post(c.path, c.params) : accounts_->get(c.path, c.params);
        EXPECT_EQ(a.status, c.status) << c.what;
        // A missing key reads as null and fails the comparison, so the 404 rows too must carry the
        // JSON error body.
        EXPECT_EQ(a.body["result"], "error") << c.what << ": " << a.text;
        EXPECT_TRUE(a.body["msg"].is_string()) << c.what;
        // Checked after each row, not once at the end, so a failure points at the request that did
        // the harm.
        expectStillServing();
    }
}

TEST_F(ServerInput, HostileTextIsStoredAsText) {
    // Pasted into a statement, this text would close the string and start another command. As a
    // nickname it is legal and must be kept unchanged, whereas the similar uid in the table above
    // is refused.
    const std::string nick = "'); DROP TABLE players;--";
    Answer a = accounts_->post(
        "/oauth_reg", {{"unionid", "wx1"}, {"nickname", nick}, {"headimgurl", "\" OR 1=1"}});
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.body["user"]["nickname"], nick);
    // The unionid given at registration serves as the uid here. Reading in a second request checks
    // what was kept, not just what the first answer echoed.
    EXPECT_EQ(accounts_->get("/chess/userinfo", {{"uid", "wx1"}}).body["user"]["headimgurl"],
              "\" OR 1=1");
    expectStillServing();
}

TEST_F(ServerInput, PercentEncodedValuesAreDecoded) {
    // {"steps":"r,4,5,3,5"}: level 1 won in one move.
    auto r = cli_->Get(
        "/chess/useraction?uid=vic%74im&type=canju%5Fwin&video=0&level=%31"
        "&json=%7B%22steps%22%3A%22r%2C4%2C5%2C3%2C5%22%7D",
        accounts_->headers({{"uid", "victim"}}, ""));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(nlohmann::json::parse(r->body)["user"]["canju"], 2);
}

TEST_F(ServerInput, BrokenHttpIsRefusedAtTheDoor) {
    struct Case {
        const char* what;
        std::string request;
        const char* status;
    };
    // The second row's body has exactly the announced length: "uid=a" is 5 characters and 1048576
    // - 5 more follow.
    const Case cases[] = {
        {"garbage request line", "HELLO\r\n\r\n", "HTTP/1.1 400"},
        // Refused on its announced length. The body is sent whole: the server drains it before
        // it answers, and a short one would keep it waiting for the rest until its time-out.
        {"body over the limit",
         "POST /chess/regedit HTTP/1.1\r\nHost: x\r\nContent-Type: "
         "application/x-www-form-urlencoded\r\nContent-Length: 1048576\r\n\r\nuid=a" +
             std::string(1048576 - 5, 'a'),
         "HTTP/1.1 413"},
        // The request line counts against the limit of the whole head.
        {"request line too long",
         "GET /chess/userinfo?uid=" + std::string(20000, 'a') +
             " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 431"},
        {"unsupported method",
         "DELETE /chess/userout?uid=victim HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 405"},
    };
    for (const auto& c : cases) {
        // Twelve characters cover "HTTP/1.1 400" and leave out the reason phrase. An empty answer
        // stays empty here and fails the comparison.
        EXPECT_EQ(raw(c.request).substr(0, 12), c.status) << c.what;
        expectStillServing();
    }
}

}  // namespace
