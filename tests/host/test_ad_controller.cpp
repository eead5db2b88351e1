// The ad controller against a scripted host: switches from the configuration, init-once, the
// rewarded video's result texts, and the periodic full-screen video.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "tests/host/host_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

// Leaves video as the one switched-on ad: its first "video" field is "1", while the other fields,
// full-screen video, interstitial and splash are "0". This text has six "video" fields; a seventh
// is optional, and without it IsVideoMenu reads false.
const std::string kOn =
    R"({"video": "1|0|0|0|0|0", "fullvideo": "0|0", "inter": "0", "splash": "0"})";

using AdControllerTest = HostTest;

// No configuration is loaded here, so the controller's defaults apply and video is off. The answer
// is compared straight after ShowVideo, with no frame run and no host text sent, so it has to
// arrive inside the call. The list_once check makes sure that no waiting callback is left to hear
// a later video's result.
TEST_F(AdControllerTest, VideoSwitchedOffFailsBeforeReturningWithoutAskingTheHost) {
    std::vector<std::string> got;
    ads_->ShowVideo(owner("sign"), into(got));
    EXPECT_EQ(got, (std::vector<std::string>{"FAILED"}));
    EXPECT_EQ(host_.count("IsVideoReady"), 0);
    EXPECT_EQ(host_.count("ShowVideo"), 0);
    EXPECT_FALSE(ads_->list_once.contains("ShowVideo"));
}

// kOn turns the video switch on first, so the FAILED has to come from the host's readiness answer
// and not from the switch.
TEST_F(AdControllerTest, NotReadyFailsAtOnce) {
    ASSERT_TRUE(ads_->LoadJson(kOn));
    host_.ready["IsVideoReady"] = false;
    std::vector<std::string> got;
    ads_->ShowVideo(owner("sign"), into(got));
    EXPECT_EQ(got, (std::vector<std::string>{"FAILED"}));
    EXPECT_EQ(host_.count("ShowVideo"), 0);
}

// What the caller of ShowVideo hears for each sequence of host texts.
TEST_F(AdControllerTest, TheCallerHearsOnlyTheFirstResultOfItsVideo) {
    struct Case {
        std::vector<std::string> host;
        std::vector<std::string> heard;
    };
    // Traced for the first row: "show" brings nothing, "reward" brings SHOW, and the "close" after
    // it adds nothing because the result was already given. Without a reward the same "close"
    // brings ABANDON. "loading" passes without a result. The row that ends with no result stands
    // last: got lives for one turn of the loop and into() holds a reference to it, so no later
    // text may reach that callback.
    const Case cases[] = {
        {{"show", "reward", "close"}, {"SHOW"}},
        {{"show", "close"}, {"ABANDON"}},
        {{"close"}, {"ABANDON"}},
        {{"fail"}, {"FAILED"}},
        {{"show", "loading", "reward"}, {"SHOW"}},
        {{"show"}, {}},
    };
    ASSERT_TRUE(ads_->LoadJson(kOn));
    for (const Case& c : cases) {
        std::vector<std::string> got;
        Node* panel = owner("panel");
        ads_->ShowVideo(panel, into(got));
        for (const std::string& text : c.host) send("onChangeVideoState", text);
        EXPECT_EQ(got, c.heard) << c.host.back();
        panel->destroy();
        driver_.frames(1);
    }
    // All six rows reached the host, yet its callback list holds one owner for "ShowVideo": the
    // controller's own forwarding callback is reused from call to call and hands results on to the
    // waiting callers.
    EXPECT_EQ(host_.count("ShowVideo"), 6);
    EXPECT_EQ(native().list.owners("ShowVideo"), 1u) << "one forwarding callback";
}

// Both callers are waiting when the single "reward" arrives, so it answers both of them; the
// "close" that follows finds nobody waiting and must not turn into an ABANDON.
TEST_F(AdControllerTest, TwoCallersBeforeTheFirstResultBothGetIt) {
    ASSERT_TRUE(ads_->LoadJson(kOn));
    std::vector<std::string> a, b;
    ads_->ShowVideo(owner("sign"), into(a));
    ads_->ShowVideo(owner("spin"), into(b));
    send("onChangeVideoState", "show");
    send("onChangeVideoState", "reward");
    send("onChangeVideoState", "close");
    EXPECT_EQ(a, (std::vector<std::string>{"SHOW"}));
    EXPECT_EQ(b, (std::vector<std::string>{"SHOW"}));
}

TEST_F(AdControllerTest, InitVideoWaitsForTheSwitchThenCallsTheHostOnce) {
    // A call made while video is off must leave isInitVideo false; if it were set here, the call
    // after the configuration would be taken for a repeat and the host would not be asked.
    ads_->InitVideo();
    EXPECT_EQ(host_.count("InitVideo"), 0);
    EXPECT_FALSE(ads_->isInitVideo);
    ASSERT_TRUE(ads_->LoadJson(kOn));
    ads_->InitVideo();
    ads_->InitVideo();
    // Clearing and recovering the ads changes the switches but not the init flag, so the InitVideo
    // after them still does not reach the host a second time.
    ads_->ClearADS();
    ads_->RecoverADS();
    ads_->InitVideo();
    EXPECT_EQ(host_.count("InitVideo"), 1);
    ads_->InitNative();
    ads_->InitNative();
    // InitInter reaches the host although kOn has "inter" at "0"; unlike InitVideo and
    // InitFullVideo it does not wait for its switch.
    ads_->InitInter();
    ads_->InitInter();
    EXPECT_EQ(host_.count("InitNative"), 1);
    EXPECT_EQ(host_.count("InitInter"), 1);
    ads_->InitFullVideo();
    EXPECT_EQ(host_.count("InitFullVideo"), 0) << "full-screen video is off";
}

TEST_F(AdControllerTest, ConfigurationSetsTheSwitches) {
    ASSERT_TRUE(ads_->LoadJson(kOn));
    EXPECT_TRUE(ads_->IsShowVideo);
    EXPECT_TRUE(ads_->ShowVideoSave);
    EXPECT_FALSE(ads_->IsVideoMenu);
    EXPECT_FALSE(ads_->IsShowHint || ads_->IsVideoPen || ads_->IsVideoCanvas ||
                 ads_->IsVideoNormal);
    EXPECT_FALSE(ads_->IsShowSplash);

    // Two forms differ from kOn on purpose: "video" has a seventh field, and "inter" is a number
    // instead of a string. The leading 0 turns video off, the five trailing 1s turn the five other
    // video switches on, and "1|30" turns full-screen video on with a maximum of 30.
    ASSERT_TRUE(ads_->LoadJson(
        R"({"video": "0|0|1|1|1|1|1", "fullvideo": "1|30", "inter": 1, "splash": "1"})"));
    EXPECT_FALSE(ads_->IsShowVideo);
    EXPECT_TRUE(ads_->IsShowHint && ads_->IsVideoPen && ads_->IsVideoCanvas &&
                ads_->IsVideoNormal && ads_->IsVideoMenu);
    EXPECT_TRUE(ads_->IsShowFullVideo && ads_->ShowFullVideoSave);
    EXPECT_EQ(ads_->RepeatFullVideoCountMax, 30);
    EXPECT_TRUE(ads_->IsShowSplash);
    EXPECT_FALSE(ads_->isSetRepeatFullVideo) << "only the V550_AD flavour repeats";

    // A "0" first field changes nothing, whatever the seconds say; the retry keeps the splash.
    ASSERT_TRUE(ads_->RetryJson(
        R"({"video": "1|0|0|0|0|0", "fullvideo": "0|99", "inter": "", "splash": "0"})"));
    EXPECT_TRUE(ads_->IsShowFullVideo);
    EXPECT_EQ(ads_->RepeatFullVideoCountMax, 30);
    EXPECT_TRUE(ads_->IsShowSplash);

    // IsShowVideo was false before the retry, so finding it true again after RecoverADS also
    // proves that the retry's "video" text was taken in. Recovering brings back the configured
    // state, not the defaults, in which video is off.
    ads_->ClearADS();
    EXPECT_FALSE(ads_->IsShowVideo || ads_->IsShowFullVideo);
    ads_->RecoverADS();
    EXPECT_TRUE(ads_->IsShowVideo && ads_->IsShowFullVideo);
}

TEST_F(AdControllerTest, AMalformedConfigurationIsRefusedAsAWholeNamingTheKey) {
    struct Case {
        const char* json;
        const char* named;
    };
    // In order: four texts that each lack one key, a "video" with five fields where six are
    // needed, seconds that are not a number, and a root that is not an object. Where the rows give
    // values, these are the opposite of kOn's (video off, full-screen video and splash on), so a
    // reader that applied part of a text before refusing it would show in the switches.
    const Case cases[] = {
        {R"({"fullvideo": "1|30", "inter": "0", "splash": "1"})", "\"video\""},
        {R"({"video": "0|0|0|0|0|0", "inter": "0", "splash": "1"})", "\"fullvideo\""},
        {R"({"video": "0|0|0|0|0|0", "fullvideo": "1|30", "splash": "1"})", "\"inter\""},
        {R"({"video": "0|0|0|0|0|0", "fullvideo": "1|30", "inter": "0"})", "\"splash\""},
        {R"({"video": "0|0|0|0|0", "fullvideo": "1|30", "inter": "0", "splash": "1"})",
         "\"video\""},
        {R"({"video": "0|0|0|0|0|0", "fullvideo": "1|soon", "inter": "0", "splash": "1"})",
         "\"fullvideo\""},
        {R"(["video"])", "object"},
    };
    std::vector<std::string> lines;
    setLogSink([&](LogLevel, const std::string& line) { lines.push_back(line); });
    for (const Case& c : cases) {
        // Each row starts again from the same accepted configuration, so a change left by one row
        // cannot hide or cause a failure in the next.
        ASSERT_TRUE(ads_->LoadJson(kOn));
        lines.clear();
        EXPECT_FALSE(ads_->LoadJson(c.json)) << c.json;
        EXPECT_FALSE(ads_->RetryJson(c.json)) << c.json;
        ASSERT_FALSE(lines.empty());
        // The lines were cleared just before LoadJson, so the first one belongs to LoadJson and
        // not to the RetryJson after it.
        EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
        EXPECT_TRUE(ads_->IsShowVideo) << "kept: " << c.json;
        EXPECT_FALSE(ads_->IsShowSplash || ads_->IsShowFullVideo) << c.json;
    }
    // The sink holds a reference to the local vector, so it has to be taken out before the test
    // returns.
    setLogSink({});
}

TEST_F(AdControllerTest, PeriodicFullVideoEveryTenSecondsOutsideColourAndMenuScenes) {
    // The flavour has to be set before the configuration is loaded, because loading is what starts
    // the periodic schedule. The second LoadJson below must not start another one; two schedules
    // would count 40 instead of 20 after 25 seconds.
    ads_->Version = VERSION::V550_AD;
    driver_.loadScene("game");
    ASSERT_TRUE(ads_->LoadJson(
        R"({"video": "1|0|0|0|0|0", "fullvideo": "1|30", "inter": "0", "splash": "0"})"));
    ASSERT_TRUE(ads_->isSetRepeatFullVideo);
    ASSERT_TRUE(ads_->LoadJson(
        R"({"video": "1|0|0|0|0|0", "fullvideo": "1|30", "inter": "0", "splash": "0"})"));
    driver_.advance(25);
    EXPECT_EQ(ads_->RepeatFullVideoCount, 20) << "one schedule, runs at 10 s and 20 s";
    EXPECT_EQ(host_.count("ShowFullVideo"), 0);
    // The time is now 30.5 s, half a second past the third run. That run raises the count to 30,
    // which reaches the maximum from "1|30", so the video is shown and the count returns to 0.
    driver_.advance(5.5);
    EXPECT_EQ(host_.count("ShowFullVideo"), 1) << "third run";
    EXPECT_EQ(ads_->RepeatFullVideoCount, 0);

    driver_.loadScene("menuHome");
    driver_.advance(50);
    EXPECT_EQ(host_.count("ShowFullVideo"), 1);
    EXPECT_EQ(ads_->RepeatFullVideoCount, 50) << "the count keeps rising in a menu";
    driver_.loadScene("colorChoice");
    driver_.advance(10);
    EXPECT_EQ(host_.count("ShowFullVideo"), 1);
    driver_.loadScene("game");
    // The count was 50 on leaving the menu and rose once more in the colour scene, so it is far
    // past 30 and the next run shows the video without a new wait.
    driver_.advance(10);
    EXPECT_EQ(host_.count("ShowFullVideo"), 2) << "first run after leaving";

    // Not ready: the count runs on, nothing is shown.
    host_.ready["IsFullVideoReady"] = false;
    driver_.advance(40);
    EXPECT_EQ(host_.count("ShowFullVideo"), 2);
    EXPECT_EQ(ads_->RepeatFullVideoCount, 40);
}

TEST_F(AdControllerTest, SplashAnswersZeroAtTheEndOrAtOnceWhenOff) {
    int portraits = 0;
    ads_->setPortrait = [&] { ++portraits; };
    std::vector<std::string> got;
    ads_->ShowSplash(owner("start"), into(got));
    EXPECT_EQ(got, (std::vector<std::string>{"0"}));
    EXPECT_EQ(host_.count("ShowSplash"), 0);
    got.clear();
    // A "fullvideo" of just "0" is accepted: the seconds are needed when the first field turns the
    // video on.
    ASSERT_TRUE(ads_->LoadJson(
        R"({"video": "1|0|0|0|0|0", "fullvideo": "0", "inter": "0", "splash": "1"})"));
    // Both calls write to the same vector, so the entries of the first are dropped here; one that
    // stayed behind could add a second "0". The portrait counter is not reset and covers both
    // halves of the test.
    ads_->list.clear();
    ads_->list_once.clear();
    ads_->ShowSplash(owner("start2"), into(got));
    send("onChangeSplashState", "show");
    EXPECT_TRUE(got.empty());
    send("onChangeSplashState", "close");
    EXPECT_EQ(got, (std::vector<std::string>{"0"}));
    EXPECT_EQ(portraits, 3);
}

TEST_F(AdControllerTest, BannerNativeAndInterPassTheirStatesToPersistentListeners) {
    std::vector<std::string> banner, native, inter;
    ads_->ShowBanner(owner("game"), into(banner));
    ads_->ShowNative(owner("home"), into(native));
    ads_->ShowInter(owner("result"), into(inter));
    // This overload takes a position and no listener. It raises the host's call count to 2 while
    // the number of owners stays at 1.
    ads_->ShowBanner(ADALIGN::BOTTOM);
    ads_->HideBanner(true);
    // The banner's states arrive as "1" and "0", whereas the other two kinds send words. For the
    // interstitial, "show" is not passed on, and its "close" is heard as ABANDON.
    send("onChangeBannerState", "1");
    send("onChangeBannerState", "0");
    send("onChangeNativeState", "show");
    send("onChangeNativeState", "fail");
    send("onChangeInterState", "show");
    send("onChangeInterState", "close");
    EXPECT_EQ(banner, (std::vector<std::string>{"SHOW", "CLOSE"}));
    EXPECT_EQ(native, (std::vector<std::string>{"SHOW", "FAILED"}));
    EXPECT_EQ(inter, (std::vector<std::string>{"ABANDON"}));
    EXPECT_EQ(host_.count("ShowBanner"), 2);
    // The qualified name is needed because the local vector called native hides the fixture's
    // method.
    EXPECT_EQ(HostTest::native().list.owners("ShowBanner"), 1u);
}

TEST_F(AdControllerTest, ResultNamesReadBackByExactName) {
    for (ADSTATE s : {ADSTATE::NONE, ADSTATE::SHOW, ADSTATE::FAILED, ADSTATE::LOADING,
                      ADSTATE::CLOSE, ADSTATE::ABANDON})
        EXPECT_EQ(E::ToEnum<ADSTATE>(ToName(s)), s);
    EXPECT_EQ(E::ToEnum<ADSTATE>("show"), std::nullopt);
    EXPECT_EQ(E::ToEnum<ADSTATE>(""), std::nullopt);
    EXPECT_EQ(E::ToEnum<ADALIGN>("CUSTOM_BOTTOM"), ADALIGN::CUSTOM_BOTTOM);
    // Pins the numeric value, so adding or moving an enumerator ahead of ABANDON fails here.
    EXPECT_EQ(static_cast<int>(ADSTATE::ABANDON), 5);
}

}  // namespace
}  // namespace xqtest
