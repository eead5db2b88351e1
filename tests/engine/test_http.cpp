#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/http.h"
#include "tests/support/loopback_server.h"

using namespace std::chrono_literals;
using xq::HttpService;

namespace {

// A scripted peer on a free loopback port, stopped when the test ends.
class Peer {
public:
    std::string url(const std::string& path) const { return server_.url(path); }

private:
    static std::string pairs(const httplib::Request& req) {
        std::string out;
        for (const auto& [k, v] : req.params) out += k + "=" + v + ";";
        return out;
    }
    xqtest::LoopbackServer server_{[](httplib::Server& s) {
        s.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(pairs(req), "text/plain");
        });
        s.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(pairs(req), "text/plain");
        });
        s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(1200ms);
            res.set_content("late", "text/plain");
        });
    }};
};

// The main-thread queue of a test: posted functions run when the test drains it.
struct Queue {
    std::mutex m;
    std::vector<std::function<void()>> items;
    HttpService::Post post() {
        return [this](std::function<void()> f) {
            std::lock_guard<std::mutex> l(m);
            items.push_back(std::move(f));
        };
    }
    void drain() {
        std::vector<std::function<void()>> run;
        {
            std::lock_guard<std::mutex> l(m);
            run.swap(items);
        }
        for (auto& f : run) f();
    }
};

struct Outcomes {
    std::vector<std::string> seen;
    HttpService::Callbacks callbacks() {
        return {[this](const std::string& b) { seen.push_back("success " + b); },
                [this](const std::string& w) { seen.push_back("error " + w); },
                [this] { seen.push_back("timeout"); }};
    }
};

void waitIdle(HttpService& http) {
    while (http.pending() > 0) std::this_thread::sleep_for(5ms);
}

}  // namespace

TEST(Http, ValuesArePercentEncodedAndDecodedByThePeer) {
    EXPECT_EQ(HttpService::encode({{"uid", "a&b=c"}, {"name", "棋友 1"}}),
              "uid=a%26b%3Dc&name=%E6%A3%8B%E5%8F%8B%201");
    Peer peer;
    Queue q;
    HttpService http(q.post());
    Outcomes got;
    uint64_t a = http.get(peer.url("/echo"), {{"uid", "a&b=c"}}, 3, got.callbacks());
    uint64_t b = http.postForm(peer.url("/form"), {{"nickname", "棋友 1"}}, 3, got.callbacks());
    EXPECT_NE(a, b);
    waitIdle(http);
    EXPECT_TRUE(got.seen.empty()) << "nothing is delivered off the main thread";
    q.drain();
    std::sort(got.seen.begin(), got.seen.end());
    EXPECT_EQ(got.seen,
              (std::vector<std::string>{"success nickname=棋友 1;", "success uid=a&b=c;"}));
}

TEST(Http, ErrorsAndTimeOutsAreDeliveredOnce) {
    Peer peer;
    Queue q;
    HttpService http(q.post());
    Outcomes missing, refused, slow;
    http.get(peer.url("/nothing-here"), {}, 3, missing.callbacks());
    http.get("http://127.0.0.1:1/x", {}, 3, refused.callbacks());
    http.get(peer.url("/slow"), {}, 0.3, slow.callbacks());
    waitIdle(http);
    std::this_thread::sleep_for(1200ms);  // the peer's late answer would arrive by now
    q.drain();
    q.drain();
    EXPECT_EQ(missing.seen, (std::vector<std::string>{"error HTTP 404"}));
    ASSERT_EQ(refused.seen.size(), 1u);
    EXPECT_EQ(refused.seen[0].rfind("error ", 0), 0u);
    EXPECT_EQ(slow.seen, (std::vector<std::string>{"timeout"}));
}

TEST(Http, NothingIsDeliveredAfterTheServiceIsGone) {
    Peer peer;
    Queue q;
    Outcomes got;
    {
        HttpService http(q.post());
        http.get(peer.url("/slow"), {}, 3, got.callbacks());
    }
    q.drain();
    EXPECT_TRUE(got.seen.empty());
}

TEST(Http, ATimeOutOfZeroOrLessMeansTheDefault) {
    Peer peer;
    Queue q;
    HttpService http(q.post(), 0.3);  // the peer's /slow answers after 1.2 s
    std::vector<double> asked{0, -1, std::nan("")};
    std::vector<Outcomes> got(asked.size());
    for (size_t i = 0; i < asked.size(); ++i)
        http.get(peer.url("/slow"), {}, asked[i], got[i].callbacks());
    waitIdle(http);
    q.drain();
    for (size_t i = 0; i < asked.size(); ++i)
        EXPECT_EQ(got[i].seen, (std::vector<std::string>{"timeout"})) << "time-out " << asked[i];
}
