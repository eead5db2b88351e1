// The server protocol against a scripted peer: what each operation sends, and what each kind
// of answer changes. Transfers take real time, so the engine is stepped until they land.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <map>
#include <mutex>

#include "engine/http.h"
#include "tests/account/account_fixture.h"
#include "tests/support/loopback_server.h"

namespace xqtest {
using namespace xq;
namespace {

// The record most tests rely on: account u-1 with 2000 dou1, one sign-in day, and no token.
// Changing a value here changes what those tests must expect.
const char* RECORD_OK = R"({"result":"ok",
  "user":{"id":"100001","unionid":"u-1","nickname":"棋友0001","headimgurl":"7","dou1":2000,
          "dou2":0,"win":0,"lose":0,"draw":0,"rank":1,"canju":1},
  "sign":[{"days":1,"isSign":"0","num":100,"type":"dou1","isAdd":"0","isToday":"1"}],
  "spin":[{"pos":"p1","isPrize":"0","num":100,"type":"dou1"}],"actdata":{"steps":"0"}})";

// Turns form encoding back into bytes: "%20" and "+" both become a space. Multi-byte characters
// come back one byte at a time. A "%" without two characters after it is copied as it stands.
std::string percentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i] == '+' ? ' ' : s[i];
        }
    }
    return out;
}

// "a=1&b=x%20y" → "a=1&b=x y", keeping the order the client chose.
std::string decodedPairs(const std::string& encoded) {
    // Splits at "&" before decoding, so that an encoded "&" inside a value does not cut the pair
    // in two.
    std::string out;
    size_t start = 0;
    while (start <= encoded.size() && !encoded.empty()) {
        size_t end = encoded.find('&', start);
        // For the last pair end is npos, and the length is far too large; substr cuts it at the
        // end of the text.
        std::string pair = encoded.substr(start, end - start);
        if (!out.empty()) out += '&';
        out += percentDecode(pair);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// A scripted game server: every path answers RECORD_OK unless the test set another reply.
class Peer {
public:
    // The defaults are the accepted answer, so reply(path, {}) brings a path back to normal after
    // a failure.
    struct Reply {
        std::string body = RECORD_OK;
        int status = 200;
        bool held = false;  // sent only once the test lets the peer answer
    };
    // One request as it arrived. params holds the decoded query of a GET or the decoded body of a
    // POST, so tests compare both in the same form.
    struct Seen {
        std::string method, path, params;
        std::string authorization, requestId, deviceProof;
    };

    Peer()
        : server_([this](httplib::Server& s) {
              // Runs on the server's threads while the test runs on its own, hence the lock around
              // seen_ and replies_. The request is noted before it is answered, so a refused or
              // held one is seen as well.
              auto serve = [this](const httplib::Request& req, httplib::Response& res) {
                  Reply r;
                  {
                      std::lock_guard<std::mutex> l(mutex_);
                      std::string query;
                      if (auto q = req.target.find('?'); q != std::string::npos)
                          query = req.target.substr(q + 1);
                      seen_.push_back({req.method, req.path,
                                       decodedPairs(req.method == "POST" ? req.body : query),
                                       req.get_header_value("Authorization"),
                                       req.get_header_value("X-Request-Id"),
                                       req.get_header_value("X-Device-Proof")});
                      if (auto it = replies_.find(req.path); it != replies_.end()) r = it->second;
                  }
                  // Waits outside the lock; otherwise a held reply would block seen() and reply()
                  // in the test, and the other requests too.
                  if (r.held) late_.wait();
                  res.status = r.status;
                  res.set_content(r.body, "application/json");
                  // Counted when the handler has finished the reply, which may be before the
                  // client has read it. Tests therefore also wait for the client's pending
                  // requests.
                  ++answered_;
              };
              s.Get(".*", serve);
              s.Post(".*", serve);
          }) {}
    // Opens the gate before the members go, so that a handler still waiting there can end and the
    // server can stop.
    ~Peer() { late_.open(); }
    std::string url() const { return server_.url(); }
    // Lets held replies go out.
    void answerLate() { late_.open(); }
    int answered() const { return answered_; }
    // Sets the answer for a path, whatever the method. It holds for every later request to that
    // path until it is replaced.
    void reply(const std::string& path, Reply r) {
        std::lock_guard<std::mutex> l(mutex_);
        replies_[path] = std::move(r);
    }
    // Returns a copy, which the test can walk through while further requests arrive.
    std::vector<Seen> seen() {
        std::lock_guard<std::mutex> l(mutex_);
        return seen_;
    }

private:
    std::mutex mutex_;
    std::map<std::string, Reply> replies_;
    std::vector<Seen> seen_;
    xqtest::Gate late_;
    std::atomic<int> answered_{0};
    // Last, so that it starts after and stops before what its handlers use.
    xqtest::LoopbackServer server_;
};

// The settings shared by the platform fixtures. The default avatar shows up in the iOS tests and
// the development account in the editor's test.
UserInfo::Config configFor(Platform platform) {
    UserInfo::Config c;
    c.platform = platform;
    c.defaultAvatar = "https://avatars.test/default.png";
    c.devUnionid = "dev-1";
    c.devNickname = "开发者";
    return c;
}

// The account fixture joined to a peer. The base class has built user_ and the members have
// started the peer before the constructor's body runs, so the address is known there. At the end
// the peer stops before the engine of the base class goes.
class Protocol : public AccountTest {
protected:
    explicit Protocol(UserInfo::Config config = configFor(Platform::ANDROID))
        : AccountTest(config) {
        user_->setServerUrl(peer_.url() + "/");
        // Only the record in memory names the account. The store stays empty, and tests of Init
        // put an id there themselves when they need one.
        user_->entity.user.unionid = "u-1";
    }
    // Runs op with a fresh listener owned by listener_ and waits for its one answer; the owner
    // is destroyed afterwards, so persistent registrations end with it.
    std::optional<bool> answer(const std::function<void(UserInfo::Callback)>& op) {
        // got is a local that the callback writes to, so the listener has to be destroyed before
        // this function returns. An empty result means that no answer came before the deadline,
        // which differs from an answer of false.
        std::vector<bool> got;
        listener_ = owner("listener");
        op([&got](bool v) { got.push_back(v); });
        pumpUntil([&] { return !got.empty(); });
        listener_->destroy();
        if (got.empty()) return std::nullopt;
        EXPECT_EQ(got.size(), 1u);
        return got[0];
    }

    // Lives as long as the test, unlike listener_, which answer() makes anew each time. Tests that
    // want to hear several answers register on this one.
    Node* panel_ = owner("panel");
    Node* listener_ = nullptr;
    Peer peer_;
};

// One row of the table of operations. op is given the listener when it is called, because answer()
// creates a new one for each row.
struct Expected {
    const char* name;
    std::function<void(UserInfo&, Node*, UserInfo::Callback)> op;
    std::string method, path, params;
};

// Compares the whole decoded string, so a missing, extra or moved parameter fails the row. The GET
// requests end with the common tail, while PostAction sends it right after the uid and before its
// own parameters.
TEST_F(Protocol, EveryOperationSendsItsParametersInOrder) {
    const std::string tail = "from=app_pellam&version=1.0.0";
    const Expected cases[] = {
        {"GetAllInfo", [](UserInfo& u, Node* g, auto a) { u.GetAllInfo(g, a); }, "GET",
         "/chess/userinfo", "uid=u-1&" + tail},
        {"GetSignInfo", [](UserInfo& u, Node* g, auto a) { u.GetSignInfo(g, a, true); }, "GET",
         "/chess/signinfo", "uid=u-1&" + tail},
        {"GetSignDay", [](UserInfo& u, Node* g, auto a) { u.GetSignDay(g, a, "1", true); }, "GET",
         "/chess/signday", "uid=u-1&video=1&" + tail},
        {"GetSignAdd", [](UserInfo& u, Node* g, auto a) { u.GetSignAdd(g, a, "3", true); }, "GET",
         "/chess/signadd", "uid=u-1&add=3&" + tail},
        {"GetSpinInfo", [](UserInfo& u, Node* g, auto a) { u.GetSpinInfo(g, a, "1", "0", true); },
         "GET", "/chess/spininfo", "uid=u-1&video=0&prize=1&" + tail},
        {"GetOffLineInfo",
         [](UserInfo& u, Node* g, auto a) { u.GetOffLineInfo(g, a, "125", "1", true); }, "GET",
         "/chess/offlineinfo", "uid=u-1&num=125&video=1&" + tail},
        {"PostAction",
         [](UserInfo& u, Node* g, auto a) { u.PostAction(g, a, "canju_win", "0", "7", true, ""); },
         "POST", "/chess/useraction", "uid=u-1&" + tail + "&type=canju_win&video=0&level=7&json="},
        {"GetOut", [](UserInfo& u, Node* g, auto a) { u.GetOut(g, a, true); }, "GET",
         "/chess/userout", "uid=u-1&" + tail},
    };
    for (const Expected& c : cases) {
        size_t before = peer_.seen().size();
        EXPECT_EQ(answer([&](auto act) { c.op(*user_, listener_, act); }), true) << c.name;
        // Every row expects uid=u-1, so the id is set again whatever the last answer left in the
        // record.
        user_->entity.user.unionid = "u-1";
        auto seen = peer_.seen();
        // Exactly one request per operation. The test stops here otherwise, since the checks below
        // look at the last request and would blame the wrong one.
        ASSERT_EQ(seen.size(), before + 1) << c.name;
        EXPECT_EQ(seen.back().method, c.method) << c.name;
        EXPECT_EQ(seen.back().path, c.path) << c.name;
        EXPECT_EQ(seen.back().params, c.params) << c.name;
    }
}

// A saved loss travels with the next registration and is then settled: the first Init carries -500
// and its type, and the second leaves both parameters out instead of sending 0.
TEST_F(Protocol, InitSendsThePendingAmountOnlyWhenThereIsOne) {
    store().setString(ConstantValue::USER_UNIONID, "u-1");
    user_->SaveDou(-500, "dou1", false);
    EXPECT_EQ(answer([&](auto act) { user_->Init(listener_, act); }), true);
    // Settled means that the stored text is "0" again, not that the key is gone.
    EXPECT_EQ(store().getString(ConstantValue::TEMP_DOU1), "0");
    EXPECT_EQ(answer([&](auto act) { user_->Init(listener_, act); }), true);
    auto seen = peer_.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/chess/regedit");
    EXPECT_EQ(seen[0].params,
              "uid=u-1&from=app_pellam&version=1.0.0&tempDouNum=-500&tempDouType=dou1");
    EXPECT_EQ(seen[1].params, "uid=u-1&from=app_pellam&version=1.0.0");
    EXPECT_TRUE(user_->isInit);
}

TEST_F(Protocol, ThePendingStakeStaysOwedUntilTheServerHasTakenIt) {
    store().setString(ConstantValue::USER_UNIONID, "u-1");
    user_->SaveDou(-500, "dou1", false);
    // With a 503 the client cannot tell whether the amount was taken, so it has to keep it.
    peer_.reply("/chess/regedit", {.body = R"({"result":"error"})", .status = 503});
    EXPECT_EQ(answer([&](auto act) { user_->Init(listener_, act); }), false);
    EXPECT_EQ(store().getString(ConstantValue::TEMP_DOU1), "-500") << "still owed";
    // Now -1500 is owed in all, but the -500 already sent stays a request of its own. The next
    // Init repeats just that amount, its success leaves -1000, and the one after sends the -1000
    // and leaves 0.
    user_->SaveDou(-1000, "dou1", false);  // another match lost meanwhile

    peer_.reply("/chess/regedit", {});
    EXPECT_EQ(answer([&](auto act) { user_->Init(listener_, act); }), true);
    EXPECT_EQ(store().getString(ConstantValue::TEMP_DOU1), "-1000");
    EXPECT_EQ(answer([&](auto act) { user_->Init(listener_, act); }), true);
    EXPECT_EQ(store().getString(ConstantValue::TEMP_DOU1), "0");

    auto seen = peer_.seen();
    ASSERT_EQ(seen.size(), 3u);
    // The unanswered amount goes again as it was sent, under the same id.
    EXPECT_NE(seen[0].params.find("tempDouNum=-500&"), std::string::npos) << seen[0].params;
    EXPECT_NE(seen[1].params.find("tempDouNum=-500&"), std::string::npos) << seen[1].params;
    EXPECT_EQ(seen[1].requestId, seen[0].requestId);
    // A new amount is a new request. Under the old id a server that knows the id could take it for
    // a repeat and leave it out.
    EXPECT_NE(seen[2].params.find("tempDouNum=-1000&"), std::string::npos) << seen[2].params;
    EXPECT_NE(seen[2].requestId, seen[0].requestId);
}

// A 401 for an id without a stored token makes Init try once more with a new id. The peer refuses
// that one too, so two requests and one answer of false are expected, with the stake still owed.
TEST_F(Protocol, AnUnprovenIdRefusedWith401RegistersANewAccountOnceAndKeepsTheStake) {
    const std::string refused = R"({"result":"error","error":"a valid session token is needed"})";
    user_->values().OAID = "oaid-known";  // the store that held its token is gone
    user_->SaveDou(-500, "dou1", false);
    peer_.reply("/chess/regedit", {.body = refused, .status = 401});
    EXPECT_EQ(answer([&](auto act) { user_->Init(listener_, act); }), false);
    auto seen = peer_.seen();
    ASSERT_EQ(seen.size(), 2u) << "one new account, not a loop";
    // rfind from position 0 tests the beginning only: the first request must start with the known
    // id, and the second must not contain it anywhere.
    EXPECT_EQ(seen[0].params.rfind("uid=oaid-known&", 0), 0u) << seen[0].params;
    EXPECT_EQ(seen[1].params.find("oaid-known"), std::string::npos) << seen[1].params;
    EXPECT_NE(seen[1].params.find("tempDouNum=-500&"), std::string::npos) << seen[1].params;
    EXPECT_NE(seen[1].requestId, seen[0].requestId) << "the refused stake was not taken";
    EXPECT_EQ(store().getString(ConstantValue::TEMP_DOU1), "-500");

    // The stored account with its token is never swapped for another.
    store().setString(ConstantValue::USER_UNIONID, "u-1");
    store().setString(ConstantValue::USER_TOKEN, "t-1");
    // The same refusal with a token in the store brings one request more, three in all, and leaves
    // the stored id alone.
    EXPECT_EQ(answer([&](auto act) { user_->Init(listener_, act); }), false);
    EXPECT_EQ(peer_.seen().size(), 3u);
    EXPECT_EQ(store().getString(ConstantValue::USER_UNIONID), "u-1");
}

TEST_F(Protocol, TheSessionTokenAndRequestIdsGoWithTheRequests) {
    store().setString(ConstantValue::USER_UNIONID, "u-1");
    std::string withToken = RECORD_OK;
    // Position 1 is just behind the opening brace, so the token becomes the first key of an
    // otherwise unchanged record.
    withToken.insert(1, R"("token":"0a1b2c3d",)");
    peer_.reply("/chess/regedit", {.body = withToken});
    EXPECT_EQ(answer([&](auto act) { user_->Init(listener_, act); }), true);
    EXPECT_EQ(store().getString(ConstantValue::USER_TOKEN), "0a1b2c3d");

    peer_.reply("/chess/signday", {.body = R"({"result":"error"})", .status = 500});
    // Four calls follow: one that fails, two equal ones that succeed and one with another
    // parameter. With the registration that makes the five requests checked below.
    EXPECT_EQ(answer([&](auto act) { user_->GetSignDay(listener_, act, "0", true); }), false);
    peer_.reply("/chess/signday", {});
    EXPECT_EQ(answer([&](auto act) { user_->GetSignDay(listener_, act, "0", true); }), true);
    EXPECT_EQ(answer([&](auto act) { user_->GetSignDay(listener_, act, "0", true); }), true);
    EXPECT_EQ(answer([&](auto act) { user_->GetSignDay(listener_, act, "1", true); }), true);

    auto seen = peer_.seen();
    ASSERT_EQ(seen.size(), 5u);
    // No token is known yet when the first registration goes out; it is that request's answer that
    // brings it.
    EXPECT_EQ(seen[0].authorization, "");
    // The registration alone carries this install's proof, made once and kept.
    EXPECT_GE(seen[0].deviceProof.size(), 16u);
    EXPECT_EQ(seen[0].deviceProof, store().getString(ConstantValue::DEVICE_PROOF));
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].deviceProof, "") << i;
        EXPECT_EQ(seen[i].authorization, "Bearer 0a1b2c3d") << i;
        EXPECT_GE(seen[i].requestId.size(), 8u) << i;
        // Compares each id with all earlier ones. Even the call made after the failed one has its
        // own id, because it is a new call and not a retry.
        for (size_t k = 0; k < i; ++k) EXPECT_NE(seen[i].requestId, seen[k].requestId) << i;
    }

    // Another account does not inherit the token.
    user_->Logout();
    EXPECT_EQ(store().getString(ConstantValue::USER_TOKEN), "");
}

// Two identical actions are two grants (two free-bean claims pay twice); only a Retry of the
// one that got no answer goes under its id, so that the server applies it once.
TEST_F(Protocol, ARequestIdBelongsToOneActionAndItsRetries) {
    const char* win = "/chess/useraction";
    // Sends the same action with the same values each time, so the requests can differ only in
    // their ids.
    auto post = [&] {
        return answer(
            [&](auto act) { user_->PostAction(listener_, act, "video_free", "0", "0", true, ""); });
    };
    // Retry answers false when it has nothing to repeat. The callback does nothing, since none of
    // these calls is meant to send.
    auto nothingToRetry = [&] {
        return !user_->Retry(
            "PostAction", panel_, [](bool) {}, true);
    };
    EXPECT_TRUE(nothingToRetry());
    peer_.reply(win, {.body = "", .status = 502});
    // Two failures in a row. The second takes the place of the first as the action that Retry will
    // repeat.
    EXPECT_EQ(post(), false);
    EXPECT_EQ(post(), false);
    peer_.reply(win, {});
    EXPECT_EQ(
        answer([&](auto act) { EXPECT_TRUE(user_->Retry("PostAction", listener_, act, true)); }),
        true);
    EXPECT_TRUE(nothingToRetry()) << "answered: nothing left";
    EXPECT_EQ(post(), true);

    auto seen = peer_.seen();
    // The four requests are two failed posts, the retry and a last new post. The ids run A, B, B,
    // C: only the retry shares one.
    ASSERT_EQ(seen.size(), 4u);
    for (const auto& s : seen) EXPECT_EQ(s.params, seen[0].params);
    EXPECT_NE(seen[1].requestId, seen[0].requestId) << "a second action after a failure";
    EXPECT_EQ(seen[2].requestId, seen[1].requestId) << "the retry of the last unanswered one";
    EXPECT_NE(seen[3].requestId, seen[2].requestId);
    EXPECT_NE(seen[3].requestId, seen[0].requestId);
}

// Results of play are kept in the store before they go, and go oldest first, each under the
// id it was first given, until the server answers; what a repeat answers may be old, so the
// record is read again once none is left.
TEST_F(Protocol, AResultIsKeptAndSentUnderItsIdUntilTheServerAnswers) {
    const char* path = "/chess/useraction";
    peer_.reply(path, {.body = "", .status = 502});
    std::vector<bool> won, paid;
    // PostAction returns the id under which it keeps the result, which lets the test follow that
    // result through the store and the requests.
    const std::string first = user_->PostAction(
        panel_, [&](bool v) { won.push_back(v); }, "match_win", "0", "2", true, "");
    ASSERT_TRUE(pumpUntil([&] { return !won.empty(); }));
    EXPECT_TRUE(user_->isOffline());
    // Posting the second result makes the queue try again from its oldest entry. The first goes
    // out once more and fails, so both callbacks hear false although the second result was not
    // sent.
    const std::string second = user_->PostAction(
        panel_, [&](bool v) { paid.push_back(v); }, "video_win", "1", "2", true, "");
    ASSERT_TRUE(pumpUntil([&] { return !paid.empty(); })) << "it waits behind the first";
    EXPECT_EQ(won, (std::vector<bool>{false, false}));
    // Reads the store itself, not the object's memory: this text is what would be left after a
    // restart, with the oldest result first.
    auto kept = ResultQueue::decode(store().getString(ConstantValue::RESULTS_PENDING));
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), 2u);
    EXPECT_EQ((*kept)[0].id, first);
    EXPECT_EQ((*kept)[1].id, second);

    // The server is back; the next try comes by itself.
    peer_.reply(path, {});
    // A value that the server's record does not hold, so that the last check can tell whether the
    // record was read again.
    user_->entity.user.dou1 = 10;
    // Moves the engine's clock on, so that the queue's waiting time runs out without the test
    // sleeping.
    driver_.advance(10);
    ASSERT_TRUE(pumpUntil([&] { return user_->pendingResults() == 0 && paid.size() == 2; }));
    // The read of the record starts only after the queue is empty, so it is waited for apart. The
    // five requests are three tries of the first result, one of the second and this read.
    ASSERT_TRUE(pumpUntil([&] { return peer_.seen().size() == 5; }));
    EXPECT_EQ(won, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(paid, (std::vector<bool>{false, true}));
    EXPECT_FALSE(user_->isOffline());
    // Once the queue is empty its text in the store is empty too, so nothing would be sent again
    // after a restart.
    EXPECT_EQ(store().getString(ConstantValue::RESULTS_PENDING), "");
    auto seen = peer_.seen();
    const std::vector<std::string> ids = {first, first, first, second};
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(seen[i].path, path) << i;
        EXPECT_EQ(seen[i].requestId, ids[i]) << i;
    }
    EXPECT_EQ(seen[3].params,
              "uid=u-1&from=app_pellam&version=1.0.0&type=video_win&video=1&level=2&json=");
    EXPECT_EQ(seen[4].path, "/chess/userinfo") << "read again after a repeat";
    ASSERT_TRUE(pumpUntil([&] { return user_->pendingRequests() == 0; }));
    EXPECT_EQ(user_->entity.user.dou1, 2000);
}

// The line runs between answers that show the server's decision and those that do not. A readable
// refusal or a 400 would come out the same next time, so the result is dropped. A page that is no
// record, a 503 or a 429 says nothing about the result, so it stays and the account counts as
// offline.
TEST_F(Protocol, AResultTheServerRefusesIsDroppedAndOneItNeverHeardIsKept) {
    const struct Case {
        const char* name;
        Peer::Reply reply;
        bool kept;
    } cases[] = {
        {"a refusal in the record", {.body = R"({"result":"nopending"})"}, false},
        {"a malformed request", {.body = R"({"error":"bad"})", .status = 400}, false},
        {"a page of a proxy", {.body = "<html>portal</html>"}, true},
        {"a gateway's error", {.body = "", .status = 503}, true},
        {"a rate limit", {.body = "", .status = 429}, true},
    };
    for (const Case& c : cases) {
        peer_.reply("/chess/useraction", c.reply);
        std::string id;
        EXPECT_EQ(answer([&](auto act) {
                      // The id is caught inside the call because answer() hands back only the
                      // callback's value.
                      id = user_->PostAction(listener_, act, "canju_win", "0", "1", true, "");
                  }),
                  false)
            << c.name;
        EXPECT_EQ(user_->IsResultKept(id), c.kept) << c.name;
        EXPECT_EQ(user_->isOffline(), c.kept) << c.name;
        // Sent at last, it leaves the queue.
        peer_.reply("/chess/useraction", {});
        // Empties the queue before the next row, which would otherwise wait behind this row's
        // result. Where the result was dropped there is nothing to send.
        user_->SendResults();
        ASSERT_TRUE(pumpUntil([&] {
            return user_->pendingResults() == 0 && user_->pendingRequests() == 0;
        })) << c.name;  // with the read that follows a repeat
    }
}

// Two entries with an empty value among their pairs must come back unchanged and in order. The bad
// texts each break one rule, such as a missing form, an empty id, a pair with one part, a number
// for a value or a cut-off end, and each makes the whole queue unreadable.
TEST(ResultQueueText, OnlyAWellFormedQueueIsRead) {
    const ResultQueue::Entry e{"0123abcd", {{"uid", "u-1"}, {"type", "canju_win"}, {"json", ""}}};
    auto back = ResultQueue::decode(ResultQueue::encode({e, e}));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[1].id, e.id);
    EXPECT_EQ((*back)[1].form, e.form);
    for (const char* bad : {"", "{}", "[1]", R"([{"id":"x"}])", R"([{"id":"","form":[]}])",
                            R"([{"id":"x","form":[["a"]]}])", R"([{"id":"x","form":[["a",1]]}])",
                            "[{\"id\":\"x\",\"form\":[]"})
        EXPECT_FALSE(ResultQueue::decode(bad)) << bad;
}

TEST_F(Protocol, InitOfAFreshDeviceRegistersATimeStampId) {
    // Drops the u-1 that the fixture put in the record. With the empty store no id is left, as on
    // a new install.
    user_->entity = UserInfo::Entity{};
    EXPECT_EQ(answer([&](auto act) { user_->Init(listener_, act); }), true);
    std::string tempid = store().getString(ConstantValue::USER_TEMPID);
    EXPECT_EQ(tempid.size(), 18u);
    auto seen = peer_.seen();
    ASSERT_EQ(seen.size(), 1u);
    // The parameters begin with "uid=", four characters, so the id runs from 4 to the first "&".
    // For "uid=123&from=x" the "&" is at 7, and 7 - 4 gives the three characters "123".
    std::string uid = seen[0].params.substr(4, seen[0].params.find('&') - 4);
    EXPECT_EQ(uid.size(), 18u);
    EXPECT_EQ(uid.find_first_not_of("0123456789"), std::string::npos);
    // The store keeps the id that was sent, although the answer's record names u-1.
    EXPECT_EQ(store().getString(ConstantValue::USER_UNIONID), uid);
    EXPECT_EQ(store().getString(ConstantValue::USER_NICKNAME), "棋友0001");
    EXPECT_EQ(user_->entity.user.dou1, 2000);
    // A second start must find the temporary id in the store; a new one each time would make the
    // same device look like another.
    EXPECT_EQ(answer([&](auto act) { user_->Init(listener_, act); }), true);
    EXPECT_EQ(store().getString(ConstantValue::USER_TEMPID), tempid) << "made once";
}

// The store has no account here, so the advertising id is sent as the uid. The u-1 that the
// fixture put in memory is not used: Init goes by the store.
TEST_F(Protocol, InitUsesTheAdvertisingIdWhenThereIsNoAccount) {
    user_->values().OAID = "oaid-42";
    EXPECT_EQ(answer([&](auto act) { user_->Init(listener_, act); }), true);
    EXPECT_EQ(peer_.seen().at(0).params, "uid=oaid-42&from=app_pellam&version=1.0.0");
}

// A short time-out, so that the peer can answer after it without the test waiting long.
class ProtocolTimeOut : public Protocol {
protected:
    static UserInfo::Config shortTimeOut() {
        UserInfo::Config c = configFor(Platform::ANDROID);
        c.timeoutSeconds = 0.2;
        return c;
    }
    ProtocolTimeOut() : Protocol(shortTimeOut()) {}
};

TEST_F(ProtocolTimeOut, AnAnswerAfterTheTimeOutDeliversFalseAndIsNotApplied) {
    EXPECT_EQ(UserInfo::Config{}.timeoutSeconds, 3) << "the game's requests give up after 3 s";
    // The held answer is a valid one with a conspicuous amount, so if it were applied late, dou1
    // would show 99999 instead of 10.
    peer_.reply("/chess/signinfo",
                {.body = R"({"result":"ok","user":{"dou1":99999}})", .held = true});
    user_->entity.user.dou1 = 10;
    // The false comes from the time-out after 0.2 s, while the peer is still holding its reply.
    EXPECT_EQ(answer([&](auto act) { user_->GetSignInfo(listener_, act, false); }), false);
    std::vector<bool> more;
    // The first listener is gone by now. This one listens under the same name and would hear it if
    // the late answer were delivered.
    user_->list.add("GetSignInfo", panel_, [&](bool v) { more.push_back(v); });
    peer_.answerLate();
    // Both ends have to finish: the peer must have let its reply go and the client must have no
    // transfer left. Checked earlier, the list would be empty for the wrong reason.
    ASSERT_TRUE(pumpUntil([&] { return peer_.answered() == 1 && user_->pendingRequests() == 0; }));
    driver_.frames(2);  // anything the transfer posted has run
    EXPECT_TRUE(more.empty());
    EXPECT_EQ(user_->entity.user.dou1, 10);
}

// Five answers that must not be applied: a page instead of a record, a cut-off record, text where
// a number belongs, a refusal that still carries a user, and a server error. Each must leave the
// record and the store as they were.
TEST_F(Protocol, UnreadableRefusedOrFailedAnswersChangeNothing) {
    const Peer::Reply replies[] = {
        {.body = "<html><body>502 Bad Gateway</body></html>"},
        {.body = R"({"result":"ok","user":{"dou1":5)"},
        {.body = R"({"result":"ok","user":{"dou1":"5"}})"},
        {.body = R"({"result":"nouser","user":{"dou1":5}})"},
        {.body = R"({"result":"error"})", .status = 500},
    };
    store().setString(ConstantValue::USER_NICKNAME, "kept");
    // Offline time not yet paid out. It has to survive a failed claim, so that the player can
    // claim it again.
    store().setString(ConstantValue::OFFLINE_SECONDS, "400");
    for (const Peer::Reply& r : replies) {
        peer_.reply("/chess/offlineinfo", r);
        // Set anew in each round, so that a value changed by one answer is not blamed on the next.
        user_->entity.user.dou1 = 10;
        user_->entity.user.nickname = "kept";
        EXPECT_EQ(answer([&](auto act) { user_->GetOffLineInfo(listener_, act, "50", "0", true); }),
                  false)
            << r.body;
        EXPECT_EQ(user_->entity.user.dou1, 10) << r.body;
        EXPECT_EQ(user_->entity.user.unionid, "u-1") << r.body;
        EXPECT_EQ(store().getString(ConstantValue::USER_NICKNAME), "kept") << r.body;
        EXPECT_EQ(store().getString(ConstantValue::OFFLINE_SECONDS), "400") << r.body;
    }
}

TEST_F(Protocol, AnAcceptedAnswerReplacesTheRecordAndTheIdentity) {
    int recovered = 0;
    user_->setRecoverAds([&] { ++recovered; });
    store().setString(ConstantValue::OFFLINE_SECONDS, "400");
    user_->values().offlineSum = 50;
    user_->entity.user.win = 30;
    // The three bytes in front are the UTF-8 byte order mark, which JSON does not allow; the
    // client has to skip it before it parses the answer.
    peer_.reply("/chess/offlineinfo", {.body = "\xEF\xBB\xBF" + std::string(RECORD_OK)});
    EXPECT_EQ(answer([&](auto act) { user_->GetOffLineInfo(listener_, act, "50", "0", true); }),
              true);
    EXPECT_EQ(user_->entity.user.win, 0) << "replaced, not merged";
    EXPECT_EQ(user_->entity.user.nickname, "棋友0001");
    EXPECT_EQ(store().getString(ConstantValue::USER_UNIONID), "u-1");
    EXPECT_EQ(store().getString(ConstantValue::USER_HEADIMGURL), "7");
    // The offline reward has been granted, so both the stored seconds and the sum in memory go
    // back to zero; otherwise the same time could be claimed twice.
    EXPECT_EQ(store().getString(ConstantValue::OFFLINE_SECONDS), "0");
    EXPECT_EQ(user_->values().offlineSum, 0);
    EXPECT_EQ(recovered, 1);
}

TEST_F(Protocol, GetOutResetsTheStoreOnlyWhenTheServerAgreed) {
    // Writes values that differ from the ones after a reset, so that each check below can tell a
    // kept value from a reset one.
    auto fill = [this] {
        store().setString(ConstantValue::USER_UNIONID, "u-1");
        store().setString(ConstantValue::USER_SEX, "female");
        store().setInt(ConstantValue::APP_PRIVACY, 1);
        store().setInt(ConstantValue::APP_BG, 0);
        store().setString(ConstantValue::OFFLINE_SECONDS, "300");
        store().setString(ConstantValue::TEMP_DOU1, "-500");
        store().setInt("GAME_HINT1", 4);
        store().setInt("GAME_RETRY0", 2);
    };
    fill();
    // The server does not agree, so nothing may be lost: not the account, the consent, the stake
    // owed or the tools.
    peer_.reply("/chess/userout", {.body = R"({"result":"nouser"})"});
    EXPECT_EQ(answer([&](auto act) { user_->GetOut(listener_, act, true); }), false);
    EXPECT_EQ(store().getString(ConstantValue::USER_UNIONID), "u-1");
    EXPECT_EQ(store().getString(ConstantValue::USER_SEX), "female");
    EXPECT_EQ(store().getInt(ConstantValue::APP_PRIVACY), 1);
    EXPECT_EQ(store().getString(ConstantValue::TEMP_DOU1), "-500");
    EXPECT_EQ(store().getInt("GAME_HINT1"), 4);

    peer_.reply("/chess/userout", {.body = R"({"result":"ok"})"});
    EXPECT_EQ(answer([&](auto act) { user_->GetOut(listener_, act, true); }), true);
    EXPECT_EQ(store().getString(ConstantValue::USER_UNIONID), "");
    EXPECT_EQ(store().getString(ConstantValue::USER_SEX), "none");
    // The fallback of 9 shows that a 0 was really written; a missing key would give 9. The counts
    // of the tools are read in the same way.
    EXPECT_EQ(store().getInt(ConstantValue::APP_PRIVACY, 9), 0);
    EXPECT_EQ(store().getInt(ConstantValue::APP_BG), 1);
    EXPECT_EQ(store().getString(ConstantValue::OFFLINE_SECONDS), "0");
    EXPECT_EQ(store().getString(ConstantValue::TEMP_DOU1), "0");
    EXPECT_EQ(store().getInt("GAME_HINT1", 9), 0);
    EXPECT_EQ(store().getInt("GAME_RETRY0", 9), 0);
    EXPECT_EQ(user_->entity.user.unionid, "u-1") << "the record in memory stays";
}

// Each of the first two calls lacks one condition: the first has a session but no analytics id,
// the second the id but no session. SetSex, with both in place, makes the one report that is
// expected.
TEST_F(Protocol, ReportEventNeedsTheAnalyticsIdAndASession) {
    store().setString(ConstantValue::USER_TOKEN, "t-1");
    user_->ReportEvent(ReportValue::open_app, "", "");
    host_.ospreyUid = "osp-9";
    store().setString(ConstantValue::USER_TOKEN, "");
    user_->ReportEvent(ReportValue::open_app, "", "");
    store().setString(ConstantValue::USER_TOKEN, "t-1");
    user_->SetSex("male");
    ASSERT_TRUE(pumpUntil([&] { return !peer_.seen().empty(); }));
    auto seen = peer_.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/app/userreport");
    EXPECT_EQ(seen[0].params,
              "tempid=osp-9&event_name=user_sex&event_paras=male&event_paras2=&from=app_pellam&"
              "version=1.0.0");
    EXPECT_EQ(seen[0].authorization, "Bearer t-1");
}

// Login on Android takes two steps: the host's code is exchanged for a profile, and the profile is
// then registered with the channel, version and device ids. Without a code it answers false and
// sends nothing.
TEST_F(Protocol, AndroidLoginExchangesTheHostCodeThenRegisters) {
    user_->values().WXID = "wx-app";
    user_->values().OAID = "oaid-42";
    EXPECT_EQ(answer([&](auto act) { user_->Login(listener_, act); }), false) << "no code";
    EXPECT_TRUE(peer_.seen().empty());

    host_.loginCode = "c&1";
    peer_.reply("/seesionkey_xcx",
                {.body = R"({"result":"ok","content":{"unionid":"wx-u","nickname":"阿 明",)"
                         R"("headimgurl":"http://img/1.png"}})"});
    peer_.reply("/oauth_reg", {.body = R"({"result":"ok"})"});
    // Kept outside answer() so that the list can show one single callback for the two requests.
    // The owner is not destroyed afterwards.
    std::vector<bool> got;
    user_->Login(owner("card"), [&](bool v) { got.push_back(v); });
    ASSERT_TRUE(pumpUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got, (std::vector<bool>{true}));
    EXPECT_EQ(host_.loginAppIds.back(), "wx-app");
    auto seen = peer_.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method + " " + seen[0].path + " " + seen[0].params,
              "GET /seesionkey_xcx code=c&1&from=app_pellam");
    EXPECT_EQ(seen[1].method + " " + seen[1].path, "POST /oauth_reg");
    EXPECT_EQ(seen[1].params,
              "unionid=wx-u&nickname=阿 明&headimgurl=http://img/1.png&from=app_pellam&"
              "channel=tt1&version=1.0.0&imei=none&oaid=oaid-42");
    // The account comes from the exchanged profile, as the reply to /oauth_reg has no user in it.
    EXPECT_EQ(store().getString(ConstantValue::USER_UNIONID), "wx-u");
    EXPECT_EQ(user_->entity.user.nickname, "阿 明");
}

class ProtocolIos : public Protocol {
protected:
    ProtocolIos() : Protocol(configFor(Platform::IOS)) {}
};

// On iOS Init works from the store alone and calls back before it returns, so the test does not
// step the engine. Name and avatar are not stored here, so the defaults are expected.
TEST_F(ProtocolIos, InitSendsNothingAndTakesTheStoredAccount) {
    user_->entity = UserInfo::Entity{};
    store().setString(ConstantValue::USER_UNIONID, "ios-7");
    std::vector<bool> got;
    user_->Init(panel_, [&](bool v) { got.push_back(v); });
    EXPECT_EQ(got, (std::vector<bool>{true}));
    EXPECT_EQ(user_->entity.user.unionid, "ios-7");
    EXPECT_EQ(user_->entity.user.nickname, "苹果用户");
    EXPECT_EQ(user_->entity.user.headimgurl, "https://avatars.test/default.png");
    EXPECT_TRUE(peer_.seen().empty());
}

// The peer's answer carries a whole record with 2000 dou1, yet only the sign-in days are taken
// over: dou1 must still be 10.
TEST_F(ProtocolIos, GetAllInfoOnlyTakesTheSignInCalendar) {
    user_->entity.user.dou1 = 10;
    EXPECT_EQ(answer([&](auto act) { user_->GetAllInfo(listener_, act); }), true);
    EXPECT_EQ(peer_.seen().at(0).path, "/app/userinfo");
    EXPECT_EQ(user_->entity.user.dou1, 10);
    ASSERT_TRUE(user_->entity.sign);
    EXPECT_EQ(user_->entity.sign->size(), 1u);
}

TEST_F(ProtocolIos, LoginRegistersTheDeviceUser) {
    EXPECT_EQ(answer([&](auto act) { user_->Login(listener_, act); }), false) << "no device id";
    host_.uid = "ios-dev-1";
    peer_.reply("/oauth_reg", {.body = R"({"result":"ok"})"});
    EXPECT_EQ(answer([&](auto act) { user_->Login(listener_, act); }), true);
    // The first request seen belongs to the second call, which shows that the login without a
    // device id sent nothing. The values the device does not have go as "none".
    EXPECT_EQ(peer_.seen().at(0).params,
              "unionid=ios-dev-1&nickname=苹果用户&headimgurl=https://avatars.test/default.png&"
              "from=app_pellam&channel=tt1&version=1.0.0&imei=none&oaid=none");
}

class ProtocolEditor : public Protocol {
protected:
    ProtocolEditor() : Protocol(configFor(Platform::EDITOR)) {}
};

// The editor's login is answered at once from the configured development account, without host or
// server.
TEST_F(ProtocolEditor, LoginTakesTheDevelopmentAccountAndReportsNothing) {
    host_.ospreyUid = "osp-9";
    user_->ReportEvent(ReportValue::open_app, "", "");
    std::vector<bool> got;
    user_->Login(panel_, [&](bool v) { got.push_back(v); });
    EXPECT_EQ(got, (std::vector<bool>{true}));
    EXPECT_EQ(store().getString(ConstantValue::USER_UNIONID), "dev-1");
    EXPECT_EQ(user_->entity.user.nickname, "开发者");
    // Gives anything that was queued for a later frame the chance to run, so that the count of 0
    // means that nothing was sent.
    driver_.frames(2);
    EXPECT_EQ(user_->pendingRequests(), 0) << "nothing was sent";
    EXPECT_TRUE(peer_.seen().empty());
}

// Logging out clears the id in the store as well as the record in memory, with its amounts, and
// calls the ads hook once. It all happens within the call, so no frames are stepped.
TEST_F(Protocol, LogoutForgetsTheAccount) {
    int recovered = 0;
    user_->setRecoverAds([&] { ++recovered; });
    store().setString(ConstantValue::USER_UNIONID, "u-1");
    user_->entity.user.dou1 = 5;
    user_->Logout();
    // With the fallback "x", an empty result shows that the key was overwritten and not just
    // missing.
    EXPECT_EQ(store().getString(ConstantValue::USER_UNIONID, "x"), "");
    EXPECT_EQ(user_->entity.user.unionid, "");
    EXPECT_EQ(user_->entity.user.dou1, 0);
    EXPECT_EQ(recovered, 1);
}

}  // namespace
}  // namespace xqtest
