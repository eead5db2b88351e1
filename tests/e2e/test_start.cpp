// A launch of the game, headless, against the real game server: consent, registration (with
// the retry when the server is away), analytics, configuration, then home.
#include <gtest/gtest.h>

#include <chrono>

#include "host/native_control.h"
#include "tests/e2e/game_launch.h"

namespace xqtest {
using namespace xq;
namespace {

using namespace std::chrono_literals;

// Each test starts its own ServerProcess on a database under serverDir_, so a test decides when
// the server exists, and a second launch within it meets the player records left by the first.
// Game time moves only as far as a test steps it with advance or frames, or waits with until,
// which is what lets the tests check the moments just before and just after a timed step.
class StartUp : public GameLaunch {
protected:
    // The node is used without a null check, so call this only while the start scene and its bar
    // are there.
    float barWidth() { return d_->find("start/bar/loading")->size().x; }
};

TEST_F(StartUp, FirstStartAsksConsentAndQuitEndsTheApp) {
    ServerProcess server(serverDir_.file("s.sqlite"));
    launch(url(server));
    // The two steps add up: at 0.4 s the panel must still be absent, at 0.6 s it must be there,
    // which brackets its delay.
    d_->advance(0.4);
    EXPECT_EQ(d_->find("PanelPrivacy"), nullptr);
    d_->advance(0.2);
    ASSERT_NE(d_->find("PanelPrivacy"), nullptr);
    d_->back();
    EXPECT_NE(d_->find("PanelPrivacy"), nullptr) << "the back key does not answer the consent";
    ASSERT_TRUE(d_->tap("PanelPrivacy/content/buttonQuit"));
    d_->frames(2);
    EXPECT_TRUE(d_->engine().quitRequested());
    EXPECT_FALSE(app().GetPrivacy());
}

TEST_F(StartUp, ConsentRegistersAndReachesHomeAndTheSecondStartAsksNothing) {
    ServerProcess server(serverDir_.file("s.sqlite"));
    launch(url(server));
    d_->advance(0.6);
    ASSERT_TRUE(d_->tap("PanelPrivacy/content/buttonSure"));
    EXPECT_TRUE(app().GetPrivacy());
    ASSERT_TRUE(until([&] { return atHome(); }));
    ASSERT_NE(user(), nullptr);
    // A copy, because it is compared after the second launch with whatever user() returns then.
    std::string unionid = user()->entity.user.unionid;
    EXPECT_FALSE(unionid.empty());
    EXPECT_EQ(d_->find("home/top/player/name")->text()->value, user()->entity.user.nickname);
    EXPECT_FALSE(user()->entity.user.nickname.empty());
    EXPECT_NE(d_->find("AppState"), nullptr) << "the app state outlives the start scene";
    // The music plays at home and follows its switch.
    auto& audio = static_cast<RecordingAudio&>(d_->engine().audio());
    EXPECT_TRUE(audio.isLooping("bg"));
    // SwitchBG returns the state after the switch: 0 goes with a stopped loop, 1 with a running
    // one.
    EXPECT_EQ(app().SwitchBG(), 0);
    EXPECT_FALSE(audio.isLooping("bg"));
    EXPECT_EQ(app().SwitchBG(), 1);
    EXPECT_TRUE(audio.isLooping("bg"));

    launch(url(server));
    // 0.45 s falls just short of the bar's half second and the next 0.1 s passes it, so the width
    // has to be exactly 30 first and greater afterwards.
    d_->advance(0.45);
    EXPECT_EQ(barWidth(), 30.0f) << "the bar waits half a second";
    d_->advance(0.1);
    EXPECT_EQ(d_->find("PanelPrivacy"), nullptr);
    EXPECT_GT(barWidth(), 30.0f);
    ASSERT_TRUE(until([&] { return atHome(); }));
    EXPECT_EQ(user()->entity.user.unionid, unionid) << "the same player";
}

TEST_F(StartUp, WithoutTheServerARetryButtonAndAToastThenARetryReachesHome) {
    int port = 0;
    {
        // The probe is run only to learn a port that can be bound; it ends with this block,
        // leaving nothing of ours listening there. It has a database of its own, so the server
        // started later begins with an empty one.
        ServerProcess probe(serverDir_.file("probe.sqlite"));
        port = probe.port();
    }
    std::string address = "http://127.0.0.1:" + std::to_string(port);
    launch(address);
    // Consent is given directly instead of through the panel, so the launch goes on to
    // registration without a tap.
    app().SetPrivacy();
    ASSERT_TRUE(until([&] { return retryShown(); }));
    ASSERT_EQ(app().ToastList.count("请连接网络后重试"), 1u);
    EXPECT_FALSE(d_->find("start/tip")->activeSelf()) << "no \"正在加载…\" under the retry";
    float stopped = barWidth();
    d_->advance(1.0);
    EXPECT_EQ(barWidth(), stopped) << "the bar stops where it is";
    EXPECT_FALSE(atHome());

    // Still away: a second failure.
    ASSERT_TRUE(d_->tap("start/buttonRetry"));
    EXPECT_LT(barWidth(), 60.0f) << "the bar starts again from 30";
    ASSERT_TRUE(until([&] { return retryShown(); }));

    // The running game keeps the address it was launched with, so the server has to come up on
    // that same port for the retry to find it.
    ServerProcess server(serverDir_.file("s.sqlite"), {"--port", std::to_string(port)});
    ASSERT_TRUE(d_->tap("start/buttonRetry"));
    ASSERT_TRUE(until([&] { return atHome(); }));
    EXPECT_FALSE(user()->entity.user.unionid.empty());
}

TEST_F(StartUp, AnalyticsAnswersOneAndZeroFetchTheConfigurationAndGoHome) {
    ServerProcess server(serverDir_.file("s.sqlite"));
    for (std::string answer : {"1", "0"}) {
        SCOPED_TRACE(answer);
        // The count carries on across the launches, so each pass measures from its own start: from
        // 0, the first would end at 1 and the second at 2.
        int before = hostCalls("GetAdData");
        launch(url(server), answer);
        app().SetPrivacy();
        ASSERT_TRUE(until([&] { return atHome(); }));
        EXPECT_EQ(hostCalls("GetAdData"), before + 1);
    }
    EXPECT_EQ(hostCalls("RetryAdData"), 0);
}

TEST_F(StartUp, AnotherAnalyticsAnswerWaitsForTheHostToReportAgain) {
    ServerProcess server(serverDir_.file("s.sqlite"));
    launch(url(server), "later");
    app().SetPrivacy();
    // Registration is waited for first, so that a game still not at home afterwards is held up by
    // the analytics answer and not by the server.
    ASSERT_TRUE(until([&] { return user() && !user()->entity.user.unionid.empty(); }));
    d_->advance(3);
    EXPECT_FALSE(atHome()) << "home waits for the next analytics answer";
    // Exactly one request in the three seconds: the game asks the host again once and then waits,
    // rather than asking on each frame.
    EXPECT_EQ(hostCalls("RetryAdData"), 1);
    EXPECT_EQ(hostCalls("GetAdData"), 0);
    Node* receiver = d_->find("NativeController");
    ASSERT_NE(receiver, nullptr);
    // Plays the host's part: the late report arrives as a message to this node, with an answer
    // that leads home.
    receiver->sendMessage("onInitUmeng", std::string("1"));
    ASSERT_TRUE(until([&] { return atHome(); }));
}

TEST_F(StartUp, AShortcutGameRegistersFirstAndThenOpensTheTable) {
    ServerProcess server(serverDir_.file("s.sqlite"));
    launch(url(server), "1", {"--level", "3"});
    d_->advance(0.6);
    ASSERT_TRUE(d_->tap("PanelPrivacy/content/buttonSure"));
    // Home is never waited for here: after registration the level from the arguments leads
    // straight to the table.
    ASSERT_TRUE(until([&] { return d_->find("game") != nullptr; }));
    EXPECT_FALSE(atHome());
    EXPECT_FALSE(user()->entity.user.unionid.empty());
    EXPECT_EQ(AppContext::of(d_->engine()).exchange.CanJuNum, 3);
}

// Home's account removal: the server forgets the player, the game quits, and the next launch
// starts over with the consent.
TEST_F(StartUp, HomeRemovesTheAccountOnTheServerThenQuits) {
    ServerProcess server(serverDir_.file("s.sqlite"));
    launch(url(server));
    d_->advance(0.6);
    ASSERT_TRUE(d_->tap("PanelPrivacy/content/buttonSure"));
    ASSERT_TRUE(until([&] { return atHome(); }));
    std::string unionid = user()->entity.user.unionid;
    // A new player's first day is due: the sign-in opens by itself; closed, home has the focus.
    ASSERT_TRUE(until([&] { return d_->find("PanelSign") != nullptr; }));
    d_->back();
    ASSERT_TRUE(until([&] { return d_->find("PanelSign") == nullptr; }));
    httplib::Client cli = server.client();
    // Asked without the session the player is refused, but known.
    EXPECT_NE(get(cli, "/chess/userinfo", {{"uid", unionid}}).body.value("result", ""), "nouser");
    ASSERT_TRUE(d_->tap("home/down/menu"));
    ASSERT_TRUE(d_->tap("home/down/menu/ban/content/out"));
    // The tap above opens the confirmation; the frames let it appear before its button is tapped.
    d_->frames(2);
    ASSERT_TRUE(d_->tap("PanelOut/content/sure"));
    ASSERT_TRUE(until([&] { return d_->engine().quitRequested(); }));
    // The same request as before the removal, so the changed answer comes from the removal. It is
    // sent only after the quit was requested, which means the server must have forgotten the
    // player by then.
    EXPECT_EQ(get(cli, "/chess/userinfo", {{"uid", unionid}}).body.value("result", ""), "nouser");

    launch(url(server));
    d_->advance(0.6);
    EXPECT_NE(d_->find("PanelPrivacy"), nullptr) << "the consent is asked again";
}

}  // namespace
}  // namespace xqtest
