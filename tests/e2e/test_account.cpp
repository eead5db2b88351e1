// The account against the real game server: registration with a pending stake, sign-in,
// an offline claim, an endgame win and the raised level read back.
#include <gtest/gtest.h>

#include "tests/account/account_fixture.h"
#include "tests/server/server_process.h"

namespace xqtest {
using namespace xq;
namespace {

// Takes one account through registration, sign-in, an offline claim and a won endgame, checking
// the client's copy in user_->entity after the requests. run() turns a call that answers through a
// callback into a plain bool by pumping until the answer is there, and useServer() points the
// client at the port of a running server. Two server processes follow each other on one database
// file, so the account outlives the first. Each step builds on the balance left by the one before.
class AccountAgainstServer : public AccountTest {
protected:
    bool run(const std::function<void(UserInfo::Callback)>& op) {
        std::optional<bool> got;
        Node* listener = owner("listener");
        op([&got](bool v) { got = v; });
        pumpUntil([&] { return got.has_value(); });
        listener->destroy();
        // No answer counts as a failure, the same as an answer of false.
        return got.value_or(false);
    }
    void useServer(const xqtest::ServerProcess& s) {
        user_->setServerUrl("http://127.0.0.1:" + std::to_string(s.port()));
    }
    Node* panel_ = owner("panel");
    xqtest::TempDir dir_;
};

TEST_F(AccountAgainstServer, RegisterSignInClaimOfflineAndWinAnEndgame) {
    const std::string db = dir_.file("server.sqlite");
    user_->values().OAID = "oaid-e2e-1";
    user_->SaveDou(-500, "dou1", false);  // a match abandoned by closing the game
    {
        xqtest::ServerProcess server(db);
        useServer(server);
        ASSERT_TRUE(run([&](auto act) { user_->Init(panel_, act); }));
        EXPECT_EQ(user_->entity.user.unionid, "oaid-e2e-1");
        EXPECT_EQ(store().getString(ConstantValue::USER_UNIONID), "oaid-e2e-1");
        EXPECT_EQ(user_->entity.user.dou1, 2000 - 500) << "the stake was charged";
        EXPECT_EQ(user_->entity.user.canju, 1);

        ASSERT_TRUE(run([&](auto act) { user_->GetSignDay(panel_, act, "0", true); }));
        ASSERT_TRUE(user_->entity.sign);
        int reward = 0;
        for (const auto& day : *user_->entity.sign)
            if (day.isToday == "1") reward = day.num;
        EXPECT_GT(reward, 0);
        EXPECT_EQ(user_->entity.user.dou1, 1500 + reward);
        EXPECT_FALSE(run([&](auto act) { user_->GetSignDay(panel_, act, "0", true); }))
            << "once a day";
    }
    const int afterSign = user_->entity.user.dou1;

    // The game goes to the background for over an hour; the server's clock runs ahead as far.
    driver_.appEvent(AppEvent::Background);
    now_ += std::chrono::seconds(4100);
    xqtest::ServerProcess server(db, {"--clock-offset-seconds", "4100"});
    useServer(server);
    driver_.appEvent(AppEvent::Foreground);
    ASSERT_EQ(user_->values().offlineSum, 500);
    ASSERT_TRUE(run([&](auto act) {
        user_->GetOffLineInfo(panel_, act, std::to_string(user_->values().offlineSum), "0", true);
    }));
    EXPECT_EQ(user_->entity.user.dou1, afterSign + 500);
    EXPECT_EQ(user_->values().offlineSum, 0);
    EXPECT_EQ(store().getString(ConstantValue::OFFLINE_SECONDS), "0");

    // Level 1 is won in one move; the server replays it.
    ASSERT_TRUE(run([&](auto act) {
        user_->PostAction(panel_, act, "canju_win", "0", "1", true, R"({"steps":"r,4,5,3,5"})");
    }));
    EXPECT_EQ(user_->entity.user.canju, 2);
    user_->entity = UserInfo::Entity{};
    user_->entity.user.unionid = "oaid-e2e-1";
    ASSERT_TRUE(run([&](auto act) { user_->GetAllInfo(panel_, act); }));
    EXPECT_EQ(user_->entity.user.canju, 2);
    EXPECT_EQ(user_->entity.user.dou1, afterSign + 500);
    EXPECT_TRUE(user_->IsLogin());
}

}  // namespace
}  // namespace xqtest
