/*
 * Sends requests through HttpService to a real server on the loopback interface and checks what
 * arrives there and what the callbacks report. Results come back through the function given to the
 * constructor, here a Queue, and reach an Outcomes record when the test drains that queue on its
 * own thread. A test therefore lets its requests finish, then drains, then reads the record.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/http.h"
#include "tests/support/loopback_server.h"
#include "tests/support/wait.h"

using xq::HttpService;

namespace {

// A scripted peer on a free loopback port, stopped when the test ends. "/slow" answers only
// once the test lets it.
class Peer {
public:
    // Runs before the members are destroyed, so a /slow handler still blocked on the gate can
    // return while the server shuts down.
    ~Peer() { late_.open(); }
    std::string url(const std::string& path) const { return server_.url(path); }
    void answerLate() { late_.open(); }

private:
    static std::string pairs(const httplib::Request& req) {
        std::string out;
        for (const auto& [k, v] : req.params) out += k + "=" + v + ";";
        return out;
    }
    // Declared before server_, so it exists before a handler can wait on it and is destroyed after
    // the server.
    xqtest::Gate late_;
    xqtest::LoopbackServer server_{[this](httplib::Server& s) {
        s.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(pairs(req), "text/plain");
        });
        s.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(pairs(req), "text/plain");
        });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            late_.wait();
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
        // The functions are moved out under the lock and run without it, so one that posts again
        // does not deadlock; its new item waits for the next drain.
        std::vector<std::function<void()>> run;
        {
            std::lock_guard<std::mutex> l(m);
            run.swap(items);
        }
        for (auto& f : run) f();
    }
};

// The callbacks point back at this record, so it must stay at the same address until the last
// drain.
struct Outcomes {
    std::vector<std::string> seen;
    HttpService::Callbacks callbacks() {
        return {[this](const std::string& b) { seen.push_back("success " + b); },
                [this](const std::string& w) { seen.push_back("error " + w); },
                [this] { seen.push_back("timeout"); }};
    }
};

void waitIdle(HttpService& http) {
    ASSERT_TRUE(xqtest::WaitUntil([&] { return http.pending() == 0; }));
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
    // The two requests may finish in either order; sorting puts "nickname" before "uid".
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
    // The queue is drained inside the poll because the time-out is recorded by a posted function,
    // not by the worker.
    ASSERT_TRUE(xqtest::WaitUntil([&] { return !slow.seen.empty(); }, xqtest::WAIT_DEADLINE,
                                  [&] { q.drain(); }));
    peer.answerLate();  // after the time-out: nothing more may be delivered
    waitIdle(http);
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
        // The request is still held at /slow when the scope ends, since the gate opens with the
        // peer's destruction. The drain must then find nothing that reaches got.
        HttpService http(q.post());
        http.get(peer.url("/slow"), {}, 3, got.callbacks());
    }
    q.drain();
    EXPECT_TRUE(got.seen.empty());
}

TEST(Http, ATimeOutOfZeroOrLessMeansTheDefault) {
    Peer peer;
    Queue q;
    HttpService http(q.post(), 0.3);  // the peer's /slow does not answer while the test runs
    // NaN is listed because it compares false with everything, so a plain test for zero or less
    // would let it through.
    std::vector<double> asked{0, -1, std::nan("")};
    // Sized up front: growing the vector later would move records the callbacks point to.
    std::vector<Outcomes> got(asked.size());
    for (size_t i = 0; i < asked.size(); ++i)
        http.get(peer.url("/slow"), {}, asked[i], got[i].callbacks());
    waitIdle(http);
    q.drain();
    for (size_t i = 0; i < asked.size(); ++i)
        EXPECT_EQ(got[i].seen, (std::vector<std::string>{"timeout"})) << "time-out " << asked[i];
}
