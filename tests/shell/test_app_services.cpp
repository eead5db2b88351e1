// App services: the toast, the advertising id, the identity prompt, the switches with their
// music, the native configuration switch and the random opponents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "account/constant_value.h"
#include "account/user_info.h"
#include "engine/driver.h"
#include "engine/renderer.h"
#include "engine/settings.h"
#include "host/native_control.h"
#include "host/native_controller.h"
#include "shell/app_context.h"
#include "shell/app_services.h"

namespace xqtest {
using namespace xq;
namespace {

// Records the calls; answers later through send().
struct FakeHost : NativeHost {
    std::vector<std::string> calls;
    std::string receiver;
    HostValue call(const std::string& method, const std::vector<std::string>& args) override {
        // The first argument of "Init" is the name of the node that takes the answers; answer()
        // looks that node up later.
        if (method == "Init" && !args.empty()) receiver = args[0];
        calls.push_back(method);
        // No value comes back from the call itself, so a test decides when, and with what text,
        // the answer arrives.
        return std::monostate{};
    }
};

// Builds a headless engine with the audio template, a native controller wired to FakeHost and an
// "AppState" node. The app's own start-up is left to init(), so a test can change platform or
// stored values before it runs.
class AppServices : public ::testing::Test {
protected:
    void SetUp() override {
        DriverOptions o;
        o.config.assetsDir = XQ_ASSETS_DIR;
        o.setup = [](Engine& e) {
            registerAudioBehaviours(e.behaviours());
            e.templates().instantiate("audio");
        };
        d = std::make_unique<Driver>(std::move(o));
        Node* r = d->engine().root()->addChild("NativeController");
        r->setPersistent(true);
        receiver = r->addBehaviour<NativeController>();
        // The host has to be set before Init, because the fake learns the receiver's name from the
        // "Init" call.
        receiver->control.setHost(&host);
        receiver->control.Init(r);
        state = d->engine().root()->addChild("AppState");
        state->setPersistent(true);
        d->frames(1);
    }
    NativeControl& native() { return receiver->control; }

    App& app() { return AppContext::of(d->engine()).instance.App(); }
    // The cast is unchecked and relies on the headless driver giving its engine a RecordingAudio.
    RecordingAudio& rec() { return static_cast<RecordingAudio&>(d->engine().audio()); }
    // The platform is written first so that start-up already sees it. "toast" is the name under
    // which toasts() later finds the nodes.
    void init(const std::string& platform = "android") {
        app().platform = platform;
        AppContext::of(d->engine()).instance.Init(state, "toast");
    }
    void answer(const std::string& callback, const std::string& text) {
        Node* r = d->engine().root()->find(host.receiver);
        // A failed assertion here leaves just this helper; the calling test runs on to its next
        // line.
        ASSERT_NE(r, nullptr);
        r->sendMessage(callback, std::string(text));
    }
    int toasts() {
        int n = 0;
        Node* root = d->engine().root();
        // Looks at direct children of the root, where toasts are attached; the comparison adds 1
        // for a match and 0 otherwise.
        for (size_t i = 0; i < root->childCount(); ++i) n += root->child(i)->name() == "toast";
        return n;
    }

    // Declared before the driver so that it is destroyed after it: members go in reverse order,
    // and the control inside the engine holds a pointer to this host.
    FakeHost host;
    NativeController* receiver = nullptr;
    std::unique_ptr<Driver> d;
    Node* state = nullptr;
};

TEST_F(AppServices, SameToastTextShowsOnceAnotherTextReplacesAtOnce) {
    init();
    app().OpenToast("请连接网络后重试");
    // Half a second in, the first toast is still on show, so the repeat below meets a live one.
    d->advance(0.5);
    app().OpenToast("请连接网络后重试");
    d->frames(1);
    EXPECT_EQ(toasts(), 1);
    app().OpenToast("不能送将");
    // One frame is enough for the old toast to leave the tree and the new one to stand alone.
    d->frames(1);
    EXPECT_EQ(toasts(), 1);
    ASSERT_EQ(app().ToastList.size(), 1u);
    // The list is keyed by the text, which is how a repeat is recognised, and maps to the toast's
    // node.
    EXPECT_EQ(app().ToastList.begin()->first, "不能送将");
    EXPECT_EQ(app().ToastList.begin()->second->find("content/info")->text()->value, "不能送将");
    // In, a pause, out: gone after about 1.8 s.
    d->advance(1.9);
    EXPECT_EQ(toasts(), 0);
    EXPECT_TRUE(app().ToastList.empty());
    // Gone, the same text shows again.
    app().OpenToast("不能送将");
    d->frames(1);
    EXPECT_EQ(toasts(), 1);
}

TEST_F(AppServices, AToastDrawsOverTheDialogThatCausedIt) {
    init();
    // A dialog's mask and content, high on the top layer as the reward dialogs are.
    Node* dialog = d->engine().root()->addChild("dialog");
    // Three parts on the layer "top" with rising sort orders, so the toast has to beat the
    // highest, 99, and not just the first.
    for (int order : {80, 90, 99}) {
        Node* n = dialog->addChild("part" + std::to_string(order));
        n->setLayer("top");
        n->setSortOrder(order);
        n->setSprite(Sprite{"mask", SpriteMode::Sliced});
        n->setSize({1080, 2600});
    }
    dialog->setPosition({0, 1, -4});
    app().OpenToast("金豆不足");
    d->advance(0.5);
    // The list runs from back to front: a node with a smaller index is painted earlier and so lies
    // underneath.
    std::vector<Node*> order = drawOrder(d->engine().root(), d->engine().layers());
    auto at = [&](Node* n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
    const auto info = at(app().ToastList.at("金豆不足")->find("content/info"));
    // Walks from each drawn node up through its parents; those that meet the dialog on the way
    // belong to it and must come before the toast's text.
    for (Node* n : order)
        for (Node* up = n; up; up = up->parent())
            if (up == dialog) EXPECT_LT(at(n), info) << n->path();
}

TEST_F(AppServices, AdvertisingIdsOfZerosOrNothingBecomeATimeStampId) {
    init();
    // "yyyyMMddHHmmss" and four digits.
    auto isStamp = [](const std::string& id) {
        // 14 digits of date and time plus 4 make 18. The character is taken as unsigned because
        // isdigit is undefined for negative values.
        return id.size() == 18 && std::all_of(id.begin(), id.end(),
                                              [](unsigned char c) { return std::isdigit(c) != 0; });
    };
    // The cases mark the limit at the leading zeros: "000abc" is replaced by a stamp, while
    // "00abc" with two zeros is kept as it came.
    struct Case {
        std::string answer;
        bool replaced;
    } cases[] = {{"", true},
                 {"00000000-0000-0000-0000-000000000000", true},
                 {"000abc", true},
                 {"00abc", false},
                 {"a1b2c3-oaid", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        int called = 0;
        // Adding the flag counts successful answers, so the 1 expected below means answered with
        // true, and not twice, for replaced and kept ids alike.
        app().GetOAID([&](bool ok) { called += ok; });
        answer("onGetOAID", c.answer);
        EXPECT_EQ(called, 1);
        if (c.replaced)
            EXPECT_TRUE(isStamp(app().OAID)) << app().OAID;
        else
            EXPECT_EQ(app().OAID, c.answer);
        // Empties the control's list so that no entry from this case is left for the next answer.
        native().list.clear();
    }
}

TEST_F(AppServices, AdvertisingIdOffAndroidIsKeptAndAnsweredAtOnce) {
    init("ios");
    app().OAID = "kept";
    bool ok = false;
    // No answer() follows: the callback has to run inside GetOAID itself, with the id untouched
    // and the host not called.
    app().GetOAID([&](bool v) { ok = v; });
    EXPECT_TRUE(ok);
    EXPECT_EQ(app().OAID, "kept");
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "GetOAID"), 0);
}

TEST_F(AppServices, IdentityPromptOnlyWhenWantedAndNotYetConfirmed) {
    init();
    // With "0" the prompt stays away whatever is stored; with "1" it depends on the stored
    // confirmation. The empty object also asks, loaded here straight after a case with "1".
    struct Case {
        std::string alertJson;
        int stored;
        bool asks;
    } cases[] = {{R"({"alert":"0"})", 0, false},
                 {R"({"alert":"0"})", 1, false},
                 {R"({"alert":"1"})", 1, false},
                 {R"({"alert":"1"})", 0, true},
                 {R"({})", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alertJson + " " + std::to_string(c.stored));
        host.calls.clear();
        native().list.clear();
        app().LoadJson(c.alertJson);
        // Has to be written for each case, since a confirmed prompt stores 1: without this the
        // last case would start as confirmed and not ask.
        app().SetInt(ConstantValue::APP_IDENTITY, c.stored);
        int done = 0;
        app().ShowIdentity([&](bool ok) { done += ok; });
        bool asked = std::count(host.calls.begin(), host.calls.end(), "ShowAlert") == 1;
        EXPECT_EQ(asked, c.asks);
        // When nothing is asked the callback has already run with true; when the prompt is up it
        // waits for the player.
        EXPECT_EQ(done, c.asks ? 0 : 1);
        if (!c.asks) continue;
        // A refusal does not count as done and does not use up the prompt: the "1" sent next still
        // reaches the same callback and stores the confirmation.
        answer("onShowAlert", "0");
        EXPECT_EQ(done, 0);
        answer("onShowAlert", "1");
        EXPECT_EQ(done, 1);
        EXPECT_EQ(app().GetInt(ConstantValue::APP_IDENTITY, 0), 1);
    }
}

TEST_F(AppServices, MusicStartsWithTheSwitchAndFollowsSwitchBG) {
    init();
    EXPECT_TRUE(rec().isLooping("bg"));
    EXPECT_EQ(app().SwitchBG(), 0);
    // The default passed is the opposite of the value expected, so a switch that was not stored
    // would fail the check. The same goes for the other GetInt calls here.
    EXPECT_EQ(app().GetInt(ConstantValue::APP_BG, 1), 0);
    EXPECT_FALSE(rec().isLooping("bg"));
    EXPECT_EQ(app().SwitchBG(), 1);
    EXPECT_EQ(app().GetInt(ConstantValue::APP_BG, 0), 1);
    EXPECT_TRUE(rec().isLooping("bg"));
    EXPECT_EQ(app().SwitchEffect(), 0);
    EXPECT_EQ(app().GetInt(ConstantValue::APP_EFFECT, 1), 0);
    EXPECT_EQ(app().SwitchEffect(), 1);
}

TEST_F(AppServices, StoredSwitchesOffKeepTheStartSilent) {
    // Stored before init() because start-up reads the switches and decides then whether the music
    // begins.
    app().SetInt(ConstantValue::APP_BG, 0);
    app().SetInt(ConstantValue::APP_EFFECT, 0);
    init();
    EXPECT_FALSE(rec().isLooping("bg"));
    EXPECT_EQ(app().bgSound, 0);
    EXPECT_EQ(app().effectSound, 0);
}

TEST_F(AppServices, RandomOpponentsTakeShippedNamesAndAvatarsOneToTwenty) {
    init();
    ASSERT_GE(app().rList.names.size(), 200u);
    std::set<std::string> names;
    for (const auto& n : app().rList.names) names.insert(n.n);
    std::set<int> avatars;
    // With even draws the chance that one of 20 avatars is missing after 2000 is about 20 *
    // 0.95^2000, far too small to make the final count fail by luck.
    for (int i = 0; i < 2000; ++i) {
        UserEntity e = app().GetRandomUI();
        EXPECT_EQ(names.count(e.user.nickname), 1u);
        int a = std::stoi(e.user.headimgurl);
        ASSERT_GE(a, 1);
        ASSERT_LE(a, 20);
        // stoi stops at the first character that is not a digit, so "7.png" would pass as 7;
        // turning the number back into text rules that out.
        EXPECT_EQ(std::to_string(a), e.user.headimgurl);
        avatars.insert(a);
        EXPECT_EQ(e.user.dou1, 0);
    }
    EXPECT_EQ(avatars.size(), 20u);
}

TEST_F(AppServices, DesktopIdentityAndConsent) {
    init("editor");
    EXPECT_EQ(app().PKNAME, "com.brintel.pellam");
    EXPECT_EQ(app().FROM, "app_pellam");
    EXPECT_EQ(app().VERSION, "1.0.0");
    EXPECT_EQ(app().CHANNEL, "tt1");
    // Consent is off in a fresh app, start-up included, until SetPrivacy records it.
    EXPECT_FALSE(app().GetPrivacy());
    app().SetPrivacy();
    EXPECT_TRUE(app().GetPrivacy());
}

// One account per context: asked for before start-up it is made on "AppState" once, and every
// later ask answers the same; start-up's own account then takes its place, with the app's values.
TEST_F(AppServices, OneAccountWhetherOrNotStartUpMadeIt) {
    AppInstance& instance = AppContext::of(d->engine()).instance;
    UserInfo& early = instance.User();
    EXPECT_EQ(&instance.User(), &early);
    EXPECT_EQ(early.node()->name(), "AppState");
    EXPECT_TRUE(early.node()->persistent());
    // Put on the node before start-up runs, so that init() finds an account there to take over.
    state->addBehaviour<UserInfo>();
    init("editor");
    UserInfo& account = instance.User();
    EXPECT_EQ(account.node(), state);
    // Equal addresses mean that the account works on the app's own values and not on a copy. The
    // cast to the base type makes both pointers comparable.
    EXPECT_EQ(&account.values(), static_cast<AppValues*>(&app()));
    EXPECT_EQ(account.values().FROM, "app_pellam");
}

TEST(SceneNames, SevenCommaSeparatedNamesOrNothingChanges) {
    SCENE_NAME names;
    // Three names are refused as a whole, so HOME keeps its default instead of taking "b".
    EXPECT_FALSE(names.Load("a,b,c"));
    EXPECT_EQ(names.HOME, "home");
    // The line break at the end is dropped: the seventh name arrives in GAME as plain "table".
    EXPECT_TRUE(names.Load("noDestroy,home2,toplist,select,select2,select3,table\n"));
    EXPECT_EQ(names.NODESTROY, "noDestroy");
    EXPECT_EQ(names.HOME, "home2");
    EXPECT_EQ(names.GAME, "table");
}

TEST(PageAddresses, FromTheServerAddressUnlessSetOnTheirOwn) {
    Settings s;
    s.set("server_url", "http://game.test:9000");
    HTTP_URL pages;
    pages.Load(s);
    EXPECT_EQ(pages.PRIVACY, "http://game.test:9000/privacy.html");
    EXPECT_EQ(pages.USER, "http://game.test:9000/agreement.html");
    EXPECT_EQ(pages.PRIVACY_CHILD, pages.PRIVACY);
    s.set("user_url", "https://pages.test/terms");
    s.set("privacy_all_url", "https://pages.test/all");
    // Loading again on the same object replaces the two addresses now set on their own, while
    // PRIVACY is still built from the server address.
    pages.Load(s);
    EXPECT_EQ(pages.USER, "https://pages.test/terms");
    EXPECT_EQ(pages.PRIVACY_ALL, "https://pages.test/all");
    EXPECT_EQ(pages.PRIVACY, "http://game.test:9000/privacy.html");
}

}  // namespace
}  // namespace xqtest
