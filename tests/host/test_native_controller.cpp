// The bridge: host answers through the receiver, the translation of ad states, calls without a
// host, and the first-call-only registration of MyBehaviour.
#include <gtest/gtest.h>

#include "host/my_behaviour.h"
#include "tests/host/host_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

using Bridge = HostTest;

// The listener is registered under all thirteen methods at once, so a row also fails when its
// answer reaches a second method or arrives twice.
TEST_F(Bridge, HostAnswersReachTheListenersUnderTheirMethodTranslated) {
    struct Case {
        const char* callback;
        const char* text;
        const char* method;     // "" = dropped
        const char* delivered;  // what the listeners under method hear
    };
    // The accepted words differ by kind of ad: "close" becomes CLOSE for a splash but ABANDON for
    // a video. A banner takes numbers: 0 is CLOSE, -1 is FAILED, and the others tried here, 1, 7
    // and -2, are SHOW.
    const Case cases[] = {
        {"onChangeSplashState", "show", "ShowSplash", "SHOW"},
        {"onChangeSplashState", "fail", "ShowSplash", "FAILED"},
        {"onChangeSplashState", "close", "ShowSplash", "CLOSE"},
        {"onChangeSplashState", "portrait", "ShowSplash", "SHOW"},
        {"onChangeSplashState", "SHOW", "", ""},
        {"onChangeBannerState", "0", "ShowBanner", "CLOSE"},
        {"onChangeBannerState", "-1", "ShowBanner", "FAILED"},
        {"onChangeBannerState", "1", "ShowBanner", "SHOW"},
        {"onChangeBannerState", "7", "ShowBanner", "SHOW"},
        {"onChangeBannerState", "-2", "ShowBanner", "SHOW"},
        {"onChangeBannerState", "show", "", ""},
        {"onChangeBannerState", "", "", ""},
        {"onChangeNativeState", "show", "ShowNative", "SHOW"},
        {"onChangeNativeState", "fail", "ShowNative", "FAILED"},
        {"onChangeNativeState", "close", "ShowNative", "CLOSE"},
        {"onChangeNativeState", "portrait", "", ""},
        {"onChangeVideoState", "reward", "ShowVideo", "SHOW"},
        {"onChangeVideoState", "fail", "ShowVideo", "FAILED"},
        {"onChangeVideoState", "close", "ShowVideo", "ABANDON"},
        {"onChangeVideoState", "show", "", ""},
        {"onChangeFullVideoState", "reward", "ShowFullVideo", "SHOW"},
        {"onChangeFullVideoState", "fail", "ShowFullVideo", "FAILED"},
        {"onChangeFullVideoState", "close", "ShowFullVideo", "ABANDON"},
        {"onChangeFullVideoState", "show", "", ""},
        {"onChangeInterState", "reward", "ShowInter", "SHOW"},
        {"onChangeInterState", "fail", "ShowInter", "FAILED"},
        {"onChangeInterState", "close", "ShowInter", "ABANDON"},
        {"onChangeInterState", "show", "", ""},
        {"onGetAdData", "{\"splash\": \"0\"}", "GetAdData", "{\"splash\": \"0\"}"},
        {"onGetUmeng", "u", "GetUmeng", "u"},
        {"onInitUmeng", "2", "InitUmeng", "2"},
        {"onShowPrivacy", "1", "ShowPrivacy", "1"},
        {"onShowAlert", "1", "ShowAlert", "1"},
        {"onLogin", "", "Login", ""},
        {"onGetOAID", "0000-1", "GetOAID", "0000-1"},
    };
    // Counted over the whole table, not per row: the splash "portrait" raises it once and the same
    // word for a native ad must not, so the total has to be 1.
    int portraits = 0;
    receiver_->setPortrait = [&] { ++portraits; };
    std::vector<std::pair<std::string, std::string>> heard;
    Node* listener = owner("listener");
    // m is captured by value because the listeners are called after this loop has ended.
    for (const char* m :
         {"ShowSplash", "ShowBanner", "ShowNative", "ShowVideo", "ShowFullVideo", "ShowInter",
          "GetAdData", "GetUmeng", "InitUmeng", "ShowPrivacy", "ShowAlert", "Login", "GetOAID"})
        native().list.add(m, listener, [&heard, m](std::string s) { heard.push_back({m, s}); });
    for (const Case& c : cases) {
        heard.clear();
        send(c.callback, c.text);
        // want stays empty for a dropped row, so the comparison demands silence. An empty text is
        // not a drop: onLogin with "" still has to deliver the pair Login and "".
        std::vector<std::pair<std::string, std::string>> want;
        if (*c.method) want.push_back({c.method, c.delivered});
        EXPECT_EQ(heard, want) << c.callback << " \"" << c.text << "\"";
    }
    EXPECT_EQ(portraits, 1);
    EXPECT_EQ(native().list.owners("Login"), 1u) << "registrations stay";
}

TEST_F(Bridge, PlainAnswersGoToEveryOwnerInOrderAndSkipTheDestroyed) {
    std::vector<std::string> heard;
    Node* a = owner("a");
    Node* gone = owner("gone");
    native().InvokeNativeControl(a, "GetOAID", [&](std::string s) { heard.push_back("a1" + s); });
    native().InvokeNativeControl(gone, "GetOAID", [&](std::string s) { heard.push_back("g" + s); });
    native().InvokeNativeControl(a, "GetOAID", [&](std::string s) { heard.push_back("a2" + s); });
    // The owner dies between registering and the answer, so its callback must be skipped at
    // delivery; otherwise "gx" would turn up among the others.
    gone->destroy();
    send("onGetOAID", "x");
    EXPECT_EQ(heard, (std::vector<std::string>{"a1x", "a2x"}));
    // The destroyed owner's request still counts, since it had reached the host before.
    EXPECT_EQ(host_.count("GetOAID"), 3);
    // owners counts nodes, not callbacks: a registered twice and counts once, and the destroyed
    // node no longer counts.
    EXPECT_EQ(native().list.owners("GetOAID"), 1u);
}

// The using declaration makes the inherited method public here, so the test can call it from
// outside the behaviour.
struct Caller : MyBehaviour {
    using MyBehaviour::InvokeNativeControlAsync;
};

TEST_F(Bridge, AsyncRegistersOnlyOnTheFirstCallOfAMethod) {
    Caller* caller = owner("caller")->addBehaviour<Caller>();
    std::vector<std::string> heard;
    caller->InvokeNativeControlAsync("GetOAID",
                                     [&](std::string s) { heard.push_back("first" + s); });
    caller->InvokeNativeControlAsync("GetOAID",
                                     [&](std::string s) { heard.push_back("second" + s); });
    caller->InvokeNativeControlAsync(
        "ShowAlert", [&](std::string s) { heard.push_back("alert" + s); }, {"device"});
    send("onGetOAID", "1");
    send("onShowAlert", "1");
    // The second callback is not kept, since this caller had already registered for GetOAID.
    // ShowAlert is another method, so its first call registers as usual.
    EXPECT_EQ(heard, (std::vector<std::string>{"first1", "alert1"}));
    EXPECT_EQ(host_.count("GetOAID"), 2) << "every call reaches the host";
}

TEST_F(Bridge, EachRunHasItsOwnBridge) {
    // This driver gets no host session, so the lookup by its engine has to find nothing rather
    // than the bridge of the fixture's engine.
    Driver other(options());
    EXPECT_EQ(NativeControl::of(other.engine()), nullptr) << "a run without a host session";
    EXPECT_EQ(NativeControl::of(driver_.engine()), &native());
}

TEST_F(Bridge, WithoutAHostCallsAnswerNothing) {
    EXPECT_EQ(host_.receiver, "NativeController") << "Init names the receiver";
    EXPECT_EQ(native().SafeCall_Return<bool>("IsVideoReady"), true);
    EXPECT_EQ(native().SafeCall_Return<std::string>("IsVideoReady"), std::nullopt)
        << "a bool is not a text";
    // From here on the bridge has no host: SafeCall reports false and the typed calls give
    // nullopt, which a caller can tell apart from a host that answered false.
    native().setHost(nullptr);
    EXPECT_FALSE(native().SafeCall("InitVideo"));
    EXPECT_EQ(native().SafeCall_Return<bool>("IsVideoReady"), std::nullopt);
    EXPECT_EQ(native().InvokeNativeControl<std::string>("GetVersion"), std::nullopt);
    ASSERT_TRUE(ads_->LoadJson(
        R"({"video": "1|0|0|0|0|0", "fullvideo": "1|30", "inter": "0", "splash": "1"})"));
    EXPECT_FALSE(ads_->IsVideoReady());
    std::vector<std::string> got;
    // FAILED arrives during the call itself, with no answer sent and no frame run, so a caller
    // waiting for the video's result is not left hanging.
    ads_->ShowVideo(owner("sign"), into(got));
    EXPECT_EQ(got, (std::vector<std::string>{"FAILED"}));
}

}  // namespace
}  // namespace xqtest
