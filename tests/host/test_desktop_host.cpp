// The desktop host through the real controller, headless on the virtual clock: the video
// overlay with its countdown, the fill rate, the identity prompt, the placeholders, the login
// code the game server accepts, the ids it keeps, and the browser it refuses to start.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>

#include "engine/driver.h"
#include "engine/log.h"
#include "engine/sdl_renderer.h"
#include "engine/settings.h"
#include "host/desktop_host.h"
#include "host/host_session.h"
#include "host/native_control.h"
#include "host/open_url.h"
#include "server/identity.h"

namespace xqtest {
using namespace xq;
namespace {

namespace fs = std::filesystem;

// Runs the real controller and the real desktop host on a headless engine. A test calls start() to
// build the driver and then the session on top of it. To restart, it resets the session, then the
// driver, and calls start() again; dataDir_ stays the same, so what the host saved is found by the
// second run.
class DesktopHostTest : public ::testing::Test {
protected:
    ~DesktopHostTest() override {
        // The session is built on the driver's engine, so it has to go first; the tests that
        // restart in the middle keep the same order.
        session_.reset();
        driver_.reset();
    }
    NativeControl& native() { return session_->receiver()->control; }

    // Starts the engine and the host with these settings; offscreen renders when drawn.
    void start(Settings::Values values = {}, bool drawn = false) {
        DriverOptions o;
        o.config.assetsDir = XQ_ASSETS_DIR;
        o.config.userDataDir = dataDir_;
        // The driver must work in dataDir_ and not in a throwaway folder, since the ids have to
        // outlive a restart within one test.
        o.temporaryUserData = false;
        driver_ = std::make_unique<Driver>(std::move(o));
        if (drawn) driver_->engine().setRenderer(std::make_unique<SdlRenderer>(driver_->engine()));
        Settings settings;
        for (auto& [k, v] : values) settings.set(k, v);
        session_ = std::make_unique<HostSession>(driver_->engine(), settings, Platform::ANDROID);
        host_ = dynamic_cast<DesktopHost*>(session_->host());
        ASSERT_NE(host_, nullptr);
        // Replaces the starting of programs with a recorder that reports success, so no browser
        // opens and the tests can compare the exact argument lists.
        host_->spawn = [this](const std::vector<std::string>& argv) {
            spawned_.push_back(argv);
            return true;
        };
        ads_ = session_->ads();
        // The switches come from the host's own answer, as native.json or the host_native_config
        // setting gives it, so each test begins with a loaded configuration.
        ASSERT_TRUE(ads_->LoadJson(*native().SafeCall_Return<std::string>("RetryAdData")));
        driver_->frames(1);
    }
    Node* owner(const std::string& name) {
        Node* n = driver_->engine().root()->addChild(name);
        n->setPersistent(true);
        return n;
    }
    Node* video() const { return driver_->find("DesktopHost/AdVideo"); }
    // Gives an empty string when the overlay or its label does not exist, so a comparison fails
    // with a readable message instead of following a null pointer.
    std::string countdown() const {
        Node* n = driver_->find("DesktopHost/AdVideo/Content/countdown/num");
        return n && n->text() ? n->text()->value : "";
    }

    // Declared ahead of the driver and the session: members are destroyed in reverse order, so the
    // folder is removed after everything that may still write to it.
    struct TempDir {
        TempDir() {
            std::string t = (fs::temp_directory_path() / "xq-host-XXXXXX").string();
            path = mkdtemp(t.data());
        }
        ~TempDir() { fs::remove_all(path); }
        fs::path path;
    } temp_;
    fs::path dataDir_ = temp_.path;
    std::unique_ptr<Driver> driver_;
    std::unique_ptr<HostSession> session_;
    DesktopHost* host_ = nullptr;
    AdController* ads_ = nullptr;
    std::vector<std::vector<std::string>> spawned_;
};

TEST_F(DesktopHostTest, AVideoWatchedToTheEndGrantsAfterTheCountdown) {
    start({{"host_video_seconds", "5"}});
    std::vector<std::string> got;
    ads_->ShowVideo(owner("sign"), [&](std::string s) { got.push_back(s); });
    driver_->frames(1);
    ASSERT_NE(video(), nullptr);
    EXPECT_EQ(countdown(), "5 秒");
    // Half of the five seconds is gone; the 2.5 s left are shown as 3, not cut down to 2. The next
    // step brings the total to 5.1 s, just past the reward point.
    driver_->advance(2.5);
    EXPECT_EQ(countdown(), "3 秒");
    EXPECT_TRUE(got.empty()) << "nothing before the reward point";
    driver_->advance(2.6);
    EXPECT_EQ(got, (std::vector<std::string>{"SHOW"}));
    EXPECT_TRUE(driver_->find("DesktopHost/AdVideo/Content/reward")->activeInHierarchy());
    ASSERT_TRUE(driver_->tap("DesktopHost/AdVideo/Content/close"));
    driver_->frames(2);
    EXPECT_EQ(video(), nullptr);
    EXPECT_EQ(got, (std::vector<std::string>{"SHOW"}))
        << "the close after the reward reaches no one";
}

TEST_F(DesktopHostTest, AVideoClosedEarlyIsAbandonedAndTheTimerDiesWithIt) {
    start();
    std::vector<std::string> got;
    ads_->ShowVideo(owner("offline"), [&](std::string s) { got.push_back(s); });
    driver_->advance(2);
    ASSERT_TRUE(driver_->tap("DesktopHost/AdVideo/Content/close"));
    driver_->frames(2);
    EXPECT_EQ(got, (std::vector<std::string>{"ABANDON"}));
    std::vector<std::string> later;
    ads_->ShowFullVideo(owner("later"), [&](std::string s) { later.push_back(s); });
    // The second video runs in the span in which the first one's countdown would have ended. A
    // timer that survived the closed overlay would have fired here and shown up as an extra
    // result.
    driver_->advance(10);
    EXPECT_EQ(got, (std::vector<std::string>{"ABANDON"})) << "no reward from the closed video";
    EXPECT_EQ(later, (std::vector<std::string>{"SHOW"}));
}

TEST_F(DesktopHostTest, FillRateDecidesReadiness) {
    struct Case {
        const char* fill;
        std::vector<std::string> heard;
    };
    // With a rate of "0" the readiness question is answered no, so the caller hears FAILED and no
    // overlay opens. With "1" the overlay is up and the caller has heard nothing yet, since the
    // video is still running.
    for (const Case& c : {Case{"0", {"FAILED"}}, Case{"1", {}}}) {
        start({{"host_fill_rate", c.fill}});
        std::vector<std::string> got;
        ads_->ShowVideo(owner("spin"), [&](std::string s) { got.push_back(s); });
        driver_->frames(2);
        EXPECT_EQ(got, c.heard) << c.fill;
        EXPECT_EQ(video() != nullptr, c.heard.empty()) << c.fill;
        // start() replaces driver_ before session_, so without these resets the next turn would
        // destroy the old engine while the old session still stood on it.
        session_.reset();
        driver_.reset();
    }
}

TEST_F(DesktopHostTest, TheEditorPlatformHasNoHost) {
    DriverOptions o;
    o.config.assetsDir = XQ_ASSETS_DIR;
    Driver driver(std::move(o));
    HostSession session(driver.engine(), Settings(), Platform::EDITOR);
    EXPECT_EQ(session.host(), nullptr);
    EXPECT_EQ(driver.find("DesktopHost"), nullptr);
    // With no host to ask, the configuration is given directly. It turns video on, so the FAILED
    // below is due to the absent host and not to the switch. No frame is run either: both the
    // video and the login have to answer before their calls return.
    ASSERT_TRUE(session.ads()->LoadJson(
        R"({"video": "1|0|0|0|0|0", "fullvideo": "1|30", "inter": "0", "splash": "0"})"));
    std::vector<std::string> got;
    session.ads()->ShowVideo(driver.engine().root()->addChild("sign"),
                             [&](std::string s) { got.push_back(s); });
    session.accountPort().Login("wx", [&](std::string s) { got.push_back("login:" + s); });
    EXPECT_EQ(got, (std::vector<std::string>{"FAILED", "login:"}));
    EXPECT_EQ(session.accountPort().GetOspreyUID(), std::nullopt);
}

TEST_F(DesktopHostTest, ScreenshotOfTheVideoOverlay) {
    // The second argument installs the offscreen renderer; the other tests run without drawing.
    start({}, true);
    ads_->ShowVideo(owner("sign"), [](std::string) {});
    driver_->advance(1.2);
    fs::path shot = fs::path(XQ_BUILD_DIR) / "screenshots" / "host_ad_video.png";
    fs::create_directories(shot.parent_path());
    // Removes the picture of an earlier run, so the size check can only see one written now.
    fs::remove(shot);
    ASSERT_TRUE(driver_->screenshot(shot));
    EXPECT_GT(fs::file_size(shot), 1000u);
    EXPECT_EQ(countdown(), "4 秒");

    // The placeholders under the identity prompt, once the video is closed.
    ASSERT_TRUE(driver_->tap("DesktopHost/AdVideo/Content/close"));
    ads_->ShowBanner(owner("game"), [](std::string) {});
    ads_->ShowNative(owner("home"), [](std::string) {});
    native().SafeCall("ShowAlert", {"dev-7"});
    driver_->frames(2);
    fs::path slots = shot.parent_path() / "host_ad_slots.png";
    ASSERT_TRUE(driver_->screenshot(slots));
    EXPECT_EQ(video(), nullptr);
}

TEST_F(DesktopHostTest, OpenBrowserStartsXdgOpenOnlyForWebAddresses) {
    start({{"feedback_url", "https://example.org/feedback"}});
    std::vector<std::string> lines;
    setLogSink([&](LogLevel, const std::string& l) { lines.push_back(l); });
    const char* refused[] = {"file:///etc/passwd",
                             "javascript:alert(1)",
                             "ftp://example.org/",
                             "/usr/bin/xterm",
                             "--help",
                             "http://",
                             "https:///etc",
                             "",
                             "http://example.org/a b",
                             "http://example.org/\n-e",
                             "mailto:a@b.c"};
    for (const char* url : refused) {
        lines.clear();
        native().SafeCall("OpenBrowser", {url});
        EXPECT_EQ(lines.size(), 1u) << url;
    }
    EXPECT_TRUE(spawned_.empty());
    // The scheme is matched without regard to case, and the address is handed on as written. The
    // feedback id, by contrast, is escaped before it joins the query: in "wx id&1" the blank
    // becomes %20 and the & becomes %26, so it stays one value.
    native().SafeCall("OpenBrowser", {"HTTPS://example.org/privacy?x=1"});
    native().SafeCall("OpenFeedBack", {"wx id&1"});
    setLogSink({});
    EXPECT_EQ(spawned_, (std::vector<std::vector<std::string>>{
                            {"xdg-open", "HTTPS://example.org/privacy?x=1"},
                            {"xdg-open", "https://example.org/feedback?appid=wx%20id%261"}}));
    EXPECT_EQ(native().SafeCall_Return<bool>("IsInstallApp", {"com.tencent.mm"}), false);
}

TEST_F(DesktopHostTest, TheOpenerIsStartedWithoutAShell) {
    std::vector<pid_t> children;
    // The name holds a blank and a semicolon, which a shell would take as the end of a word and of
    // a command. Finding a file with exactly this name shows that the argument arrived in one
    // piece.
    fs::path odd = dataDir_ / "a b;touch z";
    ASSERT_TRUE(spawnDetached({"touch", odd.string()}, children));
    ASSERT_EQ(children.size(), 1u);
    int status = 0;
    // The program runs alongside the test, so its end has to be awaited before looking for the
    // file.
    ASSERT_EQ(waitpid(children[0], &status, 0), children[0]);
    EXPECT_TRUE(fs::exists(odd)) << "one argument, as it stands";
    EXPECT_FALSE(fs::exists(dataDir_ / "z"));
    // A program that does not exist is reported through the return value, so the caller learns of
    // it without waiting for a child.
    EXPECT_FALSE(spawnDetached({"xq-no-such-program"}, children));
}

TEST_F(DesktopHostTest, LoginCodesAreAcceptedByTheServersIdentityProvider) {
    fs::path keyFile = dataDir_ / "login.key";
    // The temporary stream is closed at the end of this statement, so the key is on disk before
    // the host starts. The file ends in a line break but the provider below is given the bare key,
    // so the host has to leave the line break out.
    std::ofstream(keyFile) << "shared-secret\n";
    start({{"login_key_file", keyFile.string()},
           {"host_login_unionid", "u-42"},
           {"host_login_nickname", "棋手"}});
    std::vector<std::string> codes;
    HostPort& port = session_->accountPort();
    port.Login("wxdesktop", [&](std::string c) { codes.push_back(c); });
    // The second login is made before any frame has run, while the first still waits. One answer
    // serves both callbacks, which is why the two codes are equal.
    port.Login("wxdesktop", [&](std::string c) { codes.push_back(c); });
    driver_->frames(2);
    ASSERT_EQ(codes.size(), 2u) << "both waiting logins hear the first code, once";
    EXPECT_EQ(codes[0], codes[1]);
    // verify() is given the real system time in seconds, not the driver's virtual clock.
    auto now = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    auto id = xqs::IdentityProvider("shared-secret").verify(codes[0], now);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(id->unionid, "u-42");
    EXPECT_EQ(id->nickname, "棋手");
    // The same code at the same time fails under another key, so the acceptance above does rest on
    // the shared key.
    EXPECT_FALSE(xqs::IdentityProvider("another key").verify(codes[0], now).has_value());

    // Without a key file every login fails.
    session_.reset();
    driver_.reset();
    start();
    codes.clear();
    session_->accountPort().Login("wxdesktop", [&](std::string c) { codes.push_back(c); });
    driver_->frames(2);
    EXPECT_EQ(codes, (std::vector<std::string>{""}));
}

TEST_F(DesktopHostTest, IdsAreMadeOnceAndKeptStringsComeFromTheSettings) {
    // The "0" is what InitUmeng answers further down; after the restart without this setting the
    // answer is "1".
    start({{"host_version", "2.3.4"}, {"host_init_umeng", "0"}});
    HostPort& port = session_->accountPort();
    std::optional<std::string> osprey = port.GetOspreyUID();
    ASSERT_TRUE(osprey && !osprey->empty());
    std::vector<std::string> heard;
    Node* app = owner("AppState");
    // Both requests wait for the coming frames, and their answers arrive in the order of the
    // calls: heard[0] is the id and heard[1] the InitUmeng text.
    native().InvokeNativeControl(app, "GetOAID", [&](std::string s) { heard.push_back(s); });
    native().InvokeNativeControl(app, "InitUmeng", [&](std::string s) { heard.push_back(s); });
    driver_->frames(2);
    ASSERT_EQ(heard.size(), 2u);
    std::string oaid = heard[0];
    EXPECT_EQ(heard[1], "0");
    EXPECT_EQ(native().SafeCall_Return<std::string>("GetVersion"), "2.3.4");

    session_.reset();
    driver_.reset();
    // A new engine and host over the same data folder, this time with no settings. Both ids must
    // equal those of the first run, so they are read back and not made again.
    start();
    EXPECT_EQ(session_->accountPort().GetOspreyUID(), osprey) << "kept in the host's store";
    heard.clear();
    native().InvokeNativeControl(owner("AppState"), "GetOAID",
                                 [&](std::string s) { heard.push_back(s); });
    native().InvokeNativeControl(owner("AppState2"), "InitUmeng",
                                 [&](std::string s) { heard.push_back(s); });
    driver_->frames(2);
    EXPECT_EQ(heard, (std::vector<std::string>{oaid, "1"}));
    std::ifstream log(dataDir_ / "analytics.log");
    std::string all((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(all.find("\"event\":\"InitUmeng\""), std::string::npos) << all;
}

TEST_F(DesktopHostTest, TheConfigurationComesFromTheFileOrTheSettings) {
    start();
    std::vector<std::string> heard;
    native().InvokeNativeControl(owner("AppState"), "GetAdData",
                                 [&](std::string s) { heard.push_back(s); });
    driver_->frames(2);
    ASSERT_EQ(heard.size(), 1u);
    std::ifstream file(fs::path(XQ_ASSETS_DIR) / "config" / "native.json");
    // The answer is the file's text byte for byte, not a parsed and rewritten form, so a change of
    // blanks alone would fail here.
    EXPECT_EQ(heard[0], std::string((std::istreambuf_iterator<char>(file)), {}));
    EXPECT_TRUE(ads_->IsShowVideo);

    session_.reset();
    driver_.reset();
    // The setting takes the place of the whole file. Its video and splash values differ from the
    // defaults of the controller or from the file's video switch, and start() loads them with
    // LoadJson, which, unlike a retry, also sets the splash.
    start({{"host_native_config",
            R"({"video": "0|0|0|0|0|0", "fullvideo": "0|0", "inter": "0", "splash": "1"})"}});
    EXPECT_FALSE(ads_->IsShowVideo);
    EXPECT_TRUE(ads_->IsShowSplash);
}

TEST_F(DesktopHostTest, IdentityPromptAnswersOneOnConfirm) {
    start();
    struct Case {
        const char* button;
        const char* answer;
    };
    for (const Case& c : {Case{"sure", "1"}, Case{"cancel", "0"}}) {
        std::vector<std::string> heard;
        // The last argument is the text for the host to show; it has to turn up inside the
        // prompt's message.
        native().InvokeNativeControl(owner(c.button), "ShowAlert",
                                     [&](std::string s) { heard.push_back(s); }, {"dev-7"});
        driver_->frames(1);
        Node* info = driver_->find("DesktopHost/AdAlert/Content/info");
        ASSERT_NE(info, nullptr);
        EXPECT_NE(info->text()->value.find("dev-7"), std::string::npos);
        ASSERT_TRUE(driver_->tap(std::string("DesktopHost/AdAlert/Content/") + c.button));
        driver_->frames(2);
        EXPECT_EQ(heard, (std::vector<std::string>{c.answer})) << c.button;
        EXPECT_EQ(driver_->find("DesktopHost/AdAlert"), nullptr);
        // The callback holds a reference to heard, which ends with this turn of the loop, so it is
        // dropped before the second prompt is answered.
        native().list.clear();
    }
}

// The native ad is drawn into the slot the screen holds for it, under what the screen draws
// above the slot; a screen without a slot shows none and loses no tap to it.
TEST_F(DesktopHostTest, TheNativeAdTakesTheScreensSlotOrNothing) {
    start();
    Node* screen = owner("home");
    Node* button = screen->addChild("button");
    button->setSize({300, 300});
    button->setTapHandler([](Node*) {});
    ads_->ShowNative(screen, [](std::string) {});
    driver_->frames(2);
    Node* ad = driver_->find("DesktopHost/AdNative");
    ASSERT_NE(ad, nullptr);
    // The node exists even without a slot but stays inactive, so it takes no taps and the button
    // underneath still answers.
    EXPECT_FALSE(ad->activeSelf()) << "no slot, no ad";
    EXPECT_TRUE(driver_->tap("home/button"));

    Node* slot = screen->addChild("slot");
    slot->setTag(kNativeSlotTag);
    slot->setPosition({0, -6, 0});
    slot->setSize({960, 200});
    slot->setSortOrder(4);
    Node* drawer = screen->addChild("drawer");  // drawn above the slot
    // At about 100 pixels to a unit the slot reaches from x = -4.8 to 4.8, so the drawer at x = 3
    // lies over it, while the point (0, -6) tested below is covered by the ad alone. The drawer's
    // order of 30 beats the 4 that the ad takes from the slot, and so its tap gets through.
    drawer->setPosition({3, -6, 0});
    drawer->setSize({100, 100});
    drawer->setSortOrder(30);
    drawer->setTapHandler([](Node*) {});
    // The inactive ad is closed first, so the next call makes its choice again with the slot in
    // place. The node has to be looked up anew afterwards, as the old pointer belongs to the
    // closed ad.
    ads_->CloseNative();
    ads_->ShowNative(screen, [](std::string) {});
    driver_->frames(2);
    ad = driver_->find("DesktopHost/AdNative");
    ASSERT_TRUE(ad && ad->activeSelf());
    EXPECT_EQ(ad->worldPosition().y, -6.0f);
    EXPECT_EQ(ad->size(), (Vec2{960, 200}));
    EXPECT_EQ(ad->sortOrder(), 4);
    EXPECT_EQ(driver_->engine().hitAt({0, -6}), ad);
    EXPECT_TRUE(driver_->tap("home/drawer"));
    EXPECT_TRUE(driver_->tap("DesktopHost/AdNative/close"));
    driver_->frames(2);
    EXPECT_EQ(driver_->find("DesktopHost/AdNative"), nullptr);
}

// The native slot outlives scenes: the player closes it, and what lay under it takes taps again.
TEST_F(DesktopHostTest, ThePlayerClosesTheNativeSlot) {
    start();
    std::vector<std::string> native;
    // The slot hangs under one "home" node and the listener belongs to a second one made below, so
    // the ad has to find its place by the tag and not through the listener's node.
    Node* slot = owner("home")->addChild("slot");
    slot->setTag(kNativeSlotTag);
    slot->setSize({960, 300});
    ads_->ShowNative(owner("home"), [&](std::string s) { native.push_back(s); });
    driver_->frames(2);
    ASSERT_TRUE(driver_->tap("DesktopHost/AdNative/close"));
    driver_->frames(2);
    EXPECT_EQ(driver_->find("DesktopHost/AdNative"), nullptr);
    EXPECT_EQ(native, (std::vector<std::string>{"SHOW", "CLOSE"}));
}

TEST_F(DesktopHostTest, SlotsAndShortOverlays) {
    start();
    std::vector<std::string> banner, native, inter;
    ads_->ShowBanner(owner("game"), [&](std::string s) { banner.push_back(s); });
    ads_->ShowNative(owner("home"), [&](std::string s) { native.push_back(s); });
    ads_->ShowInter(owner("result"), [&](std::string s) { inter.push_back(s); });
    driver_->frames(2);
    Node* slot = driver_->find("DesktopHost/AdBanner");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->find("label")->text()->value, "横幅广告位");
    EXPECT_LT(slot->worldPosition().y, -8.0f) << "at the bottom of the screen";
    ASSERT_NE(driver_->find("DesktopHost/AdNative"), nullptr);
    ads_->HideBanner(true);
    // Hiding turns the banner's node off but keeps it in the tree, so the pointer found earlier
    // can still be used.
    EXPECT_FALSE(slot->activeSelf());
    std::vector<std::string> splash;
    // The request goes straight to the native layer, past the controller's splash switch, so the
    // refusal is the host's own: one overlay is already showing. The class name is needed because
    // the local vector native hides the method.
    DesktopHostTest::native().InvokeNativeControl(owner("start"), "ShowSplash",
                                                  [&](std::string s) { splash.push_back(s); });
    driver_->frames(2);
    EXPECT_EQ(splash, (std::vector<std::string>{"FAILED"})) << "the interstitial is still up";
    ads_->CloseNative();
    // The interstitial goes away by itself within this time, with no tap, and its listener hears
    // ABANDON.
    driver_->advance(3.5);
    EXPECT_EQ(driver_->find("DesktopHost/AdNative"), nullptr);
    EXPECT_EQ(driver_->find("DesktopHost/AdInter"), nullptr);
    // Hiding the banner is not reported, so its listener has heard SHOW alone. Closing the native
    // ad from the program does report CLOSE, just as the player's tap does.
    EXPECT_EQ(banner, (std::vector<std::string>{"SHOW"}));
    EXPECT_EQ(native, (std::vector<std::string>{"SHOW", "CLOSE"}));
    EXPECT_EQ(inter, (std::vector<std::string>{"ABANDON"}));
}

}  // namespace
}  // namespace xqtest
