// The four reward dialogs against the real game server, with the desktop host's rewarded videos
// on the virtual clock: every bean a pop-up shows is one the server granted, and the server's
// balance afterwards is what the dialogs showed.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "account/user_info.h"
#include "engine/driver.h"
#include "host/ad_controller.h"
#include "host/host_session.h"
#include "menus/panel_offline.h"
#include "menus/panel_sign.h"
#include "menus/panel_spin.h"
#include "menus/register_menus.h"
#include "shell/app_context.h"
#include "shell/audio_manager.h"
#include "shell/layout.h"
#include "tests/server/server_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace xqtest {
using namespace xq;
namespace {

using namespace std::chrono_literals;

// The base of the balance checks below: an expected balance is this, less what the player owed or
// paid, plus what the pop-up showed.
constexpr int kStart = 2000;  // a new player's beans
constexpr double kDay = 86400;

// How a claim's video goes: none asked for, watched to the end, closed early, or none to be had.
enum class Video { NONE, WATCH, ABANDON, FAILED };

// Runs the reward dialogs in a headless game against a real server process. A test calls serve(),
// launch(), registerPlayer() and open() in that order, since each needs what the one before set
// up. It then taps through claim(), reads the result with popAmount() and compares it with the
// floor's counter and with serverBalance(). Two clocks are kept apart: now_ is what the game takes
// for the device's time, while the server's time moves only by a restart through serve().
class Rewards : public ::testing::Test {
protected:
    // Ends the game while the whole fixture still exists. Left to the member destructors, closed_
    // and now_ would go before d_, and the game's callbacks use both.
    void TearDown() override { d_.reset(); }

    // The server on this test's database, its clock shifted by shift seconds (a restart keeps
    // every record and session).
    void serve(int64_t shift = 0) {
        // make_unique builds the new object before the assignment destroys the old one, so without
        // this reset two server processes would be open on the same database at once.
        if (server_) server_.reset();
        // The shift replaces the previous one and does not add to it: a test that wants day 3
        // passes 2 * 86400 = 172800, whatever it passed for day 2.
        server_ = std::make_unique<ServerProcess>(
            dir_.file("server.sqlite"),
            std::vector<std::string>{"--day-offset-hours", "0", "--clock-offset-seconds",
                                     std::to_string(shift)});
        // A running game is pointed at the new process, whose port may differ. This goes through
        // user_, so user_ must be null or belong to a living driver here.
        if (user_) user_->setServerUrl(url());
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server_->port()); }

    // The game's services, headless, on a floor with a bean counter; no ads when fill is 0.
    void launch(const std::string& fill = "1") {
        // Setup reads the server's port through url(), so serve() has to come first. It also sets
        // user_, which the helpers below use as soon as launch() returns.
        DriverOptions o;
        o.config.assetsDir = XQ_ASSETS_DIR;
        o.config.templateDirs = {std::string(XQ_TEST_DATA_DIR) + "/templates"};
        o.setup = [this, fill](Engine& e) {
            AppContext& ctx = AppContext::of(e);
            registerShellBehaviours(e.behaviours());
            registerAudioBehaviours(e.behaviours());
            registerMenus(e);
            e.templates().instantiate("noDestroy");
            e.templates().instantiate("audio");
            ctx.settings.set("host_fill_rate", fill);
            // playVideo() depends on this length: it advances 5.1 s to get past the end. Change
            // the two together.
            ctx.settings.set("host_video_seconds", "5");
            ctx.session = std::make_unique<HostSession>(e, ctx.settings, Platform::ANDROID);
            ctx.session->ads()->LoadJson(R"({"video": "1|0|1|1|1|1|1", "fullvideo": "0|0",
                                             "inter": "1", "splash": "0", "alert": "0"})");
            Node* state = e.root()->addChild("AppState");
            state->setPersistent(true);
            UserInfo::Config c;
            c.serverUrl = url();
            c.timeoutSeconds = 5;
            // The game asks this lambda for the time, so its clock stands still until a test
            // changes now_; running frames or advancing the driver does not move it.
            user_ = state->addBehaviour<UserInfo>(c, nullptr, [this] { return now_; });
            ctx.session->attach(*user_);
            ctx.instance.Init(state, "toast");
            e.scenes().add("floor", "menus_floor");
        };
        o.scene = "floor";
        d_ = std::make_unique<Driver>(std::move(o));
        // The floor stands in for home, and names its bean counter as home does.
        AppContext::of(d_->engine()).beanCounter = d_->find("floor/top/dou1/num");
    }

    // Frames until pred holds; server answers come in real time.
    bool until(const std::function<bool()>& pred, std::chrono::milliseconds limit = 20s) {
        return WaitUntil(pred, limit, [this] { d_->frames(1); });
    }
    // Registers the player; a pending amount owed travels with the registration (a stake lost
    // in an abandoned match), which sets any balance below the start.
    void registerPlayer(int owed = 0) {
        // Has to be saved before Init() so that the registration carries it. With owed = 1112 the
        // server answers 2000 - 1112 = 888, which the last assertion here confirms.
        if (owed) user_->SaveDou(-owed, "dou1", false);
        // Empty means no answer yet, false a refused registration; the wait ends on either, and
        // the next assertion tells them apart.
        std::optional<bool> got;
        user_->Init(d_->engine().root()->addChild("registration"), [&](bool ok) { got = ok; });
        ASSERT_TRUE(until([&] { return got.has_value(); }));
        ASSERT_TRUE(*got);
        ASSERT_EQ(user_->entity.user.dou1, kStart - owed);
    }
    // The balance as the server has it now, read afresh.
    int serverBalance() {
        std::optional<bool> got;
        // Clears the old figure first, so that the number returned can only come from this answer.
        // The call overwrites the game's own record, so anything to be checked in that record must
        // be read before it. A failed read gives -1, which no expected balance equals.
        user_->entity.user.dou1 = -1;
        user_->GetAllInfo(d_->engine().root()->addChild("refresh"), [&](bool ok) { got = ok; });
        EXPECT_TRUE(until([&] { return got.has_value(); }));
        return got.value_or(false) ? user_->entity.user.dou1 : -1;
    }

    Node* find(const std::string& path) { return d_->find(path); }
    // A node that does not exist counts as not shown, just like one hidden by itself or by a
    // parent, so a closed dialog and a hidden pop-up both give false.
    bool shown(const std::string& path) {
        Node* n = find(path);
        return n && n->activeInHierarchy();
    }
    // Gives an empty string both for a missing node and for one without text, so a wrong path
    // shows up as a failed comparison and not as a crash.
    std::string text(const std::string& path) {
        Node* n = find(path);
        return n && n->text() ? n->text()->value : "";
    }
    bool toasted(const std::string& what) {
        return AppContext::of(d_->engine()).instance.App().ToastList.count(what) > 0;
    }
    // Counts the plays of the clip "dou" since this driver started; a relaunch begins again at 0.
    // The cast is unchecked and relies on the driver's audio being a RecordingAudio.
    int beansHeard() {
        int n = 0;
        for (auto& c : static_cast<RecordingAudio&>(d_->engine().audio()).played) n += c == "dou";
        return n;
    }
    template <class T = PanelBase>
    T* open(const std::string& name) {
        // Returns null if the panel could not be opened or is not a T. The agent is set before any
        // frame runs, so no message from the panel is missed, and the two frames let the dialog
        // settle before a test looks at it.
        auto* p = openPanel<T>(d_->engine(), name);
        if (!p) return nullptr;
        p->SetAgent([this](PANEL_AGENT, const Payload& v) { closed_ = payloadText(v); });
        d_->frames(2);
        return p;
    }
    // Taps button and plays the video as asked; false when the video overlay did not behave.
    bool claim(const std::string& button, Video video) {
        // NONE and FAILED return right after the tap because no overlay is expected; what the tap
        // led to, a pop-up or a toast, is left to the caller to check.
        if (!d_->tap(button)) return false;
        if (video == Video::NONE || video == Video::FAILED) return true;
        return playVideo(video);
    }
    bool playVideo(Video video) {
        if (!until([&] { return find("DesktopHost/AdVideo") != nullptr; })) return false;
        // The same close button ends both kinds of viewing; only the time before the tap differs.
        // WATCH goes 0.1 s past the 5 s set in launch(), ABANDON taps as soon as the overlay is
        // there.
        if (video == Video::WATCH) d_->advance(5.1);
        // Closed after the reward it pays; before it, it is abandoned.
        return d_->tap("DesktopHost/AdVideo/Content/close");
    }
    // The pop-up's amount, once it shows and has grown to its size (a finger meets it there).
    int popAmount(const std::string& dialog) {
        // The -1 for a pop-up that never came cannot be mistaken for a grant. Waiting first also
        // matters to std::stoi below, which throws on the empty text of a missing node.
        if (!until([&] { return shown(dialog + "/pop"); })) return -1;
        d_->advance(0.25);
        return std::stoi(text(dialog + "/pop/content/num"));
    }
    // Beans on their way to the counter.
    int beansFlying() {
        // Looks only at direct children of the root, and skips beans already destroyed but still
        // in the list.
        int n = 0;
        Node* root = d_->engine().root();
        for (size_t i = 0; i < root->childCount(); ++i)
            n += root->child(i)->name() == "bean" && !root->child(i)->destroyed();
        return n;
    }
    // The counter of the floor once the beans have landed.
    std::string counterAfterBeans() {
        d_->advance(2);
        return text("floor/top/dou1/num");
    }

    // Members are destroyed in reverse order, so the directory outlives the server process that
    // has its database there.
    TempDir dir_;
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<Driver> d_;
    // Not owned: it lives on the AppState node inside the engine and dangles once d_ is reset, so
    // every test that relaunches sets it to null.
    UserInfo* user_ = nullptr;
    std::chrono::system_clock::time_point now_ = std::chrono::system_clock::now();
    // The text of the last message a panel sent its agent. Neither open() nor a relaunch clears
    // it.
    std::optional<std::string> closed_;
};

// --- sign-in

struct SignCase {
    const char* name;
    const char* fill;
    Video video;
    bool untick;  // the video box cleared first
    bool wait;    // nothing tapped: the automatic video after 5 s
    int shown;    // 0: no pop-up
    // Looked at only when shown is 0; the paid cases leave it empty.
    const char* toast;
};

// Each case registers a new player in the same database, so each starts at 2000 beans with day 1
// unclaimed. Day 1 is worth 100, and a watched video makes it 5 * 100 = 500, for a final balance
// of 2500.
TEST_F(Rewards, SignInPaysTheDayOnceAndFiveTimesThroughAVideo) {
    const SignCase cases[] = {
        {"plain", "1", Video::NONE, true, false, 100, ""},
        {"video", "1", Video::WATCH, false, false, 500, ""},
        {"automatic video", "1", Video::WATCH, false, true, 500, ""},
        {"video closed early", "1", Video::ABANDON, false, false, 0, "请完整观看视频广告"},
        {"no video", "0", Video::FAILED, false, false, 0, "暂无视频广告，请稍后再试"},
    };
    for (const SignCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the old game ends first, then its dangling user_ is cleared so that
        // serve() does not call into it, and only then is there a new server for launch() to
        // connect to.
        d_.reset();
        user_ = nullptr;
        serve();
        launch(c.fill);
        registerPlayer();
        ASSERT_NE(open("PanelSign"), nullptr);
        // The spinner until the calendar arrives (a fast server may answer within the frames
        // of the opening), never both.
        EXPECT_NE(shown("PanelSign/Content/loading"), shown("PanelSign/Content/all"));
        ASSERT_TRUE(until([&] { return shown("PanelSign/Content/all"); }));
        EXPECT_FALSE(shown("PanelSign/Content/loading"));
        EXPECT_EQ(text("PanelSign/Content/all/day1/num"), "100");
        EXPECT_EQ(text("PanelSign/Content/all/day7/num"), "1000");
        EXPECT_TRUE(shown("PanelSign/Content/all/day1/effectDay")) << "today is unclaimed";
        // BarWidth() takes the number of days signed: 0 here, 1 after the claim below.
        EXPECT_EQ(find("PanelSign/Content/all/line/loading")->size().x, PanelSign::BarWidth(0));
        if (c.untick) {
            ASSERT_TRUE(d_->tap("PanelSign/Content/all/buttonBox"));
            EXPECT_EQ(find("PanelSign/Content/all/buttonBox")->sprite()->name, "cboff");
        }
        if (c.wait) {
            // The wait above stops at the first frame that shows the calendar, so 4.5 s more stays
            // short of the 5 s; playVideo() then runs frames until the overlay opens by itself.
            d_->advance(4.5);
            EXPECT_EQ(find("DesktopHost/AdVideo"), nullptr) << "not before 5 s";
            ASSERT_TRUE(playVideo(c.video));
        } else {
            ASSERT_TRUE(claim(c.untick ? "PanelSign/Content/all/buttonSign"
                                       : "PanelSign/Content/all/buttonSign_video",
                              c.video));
        }
        if (c.shown) {
            EXPECT_EQ(popAmount("PanelSign"), c.shown);
            EXPECT_EQ(find("PanelSign/pop/content/dou")->sprite()->name, "dou1_big");
            // One sound for the whole payout, not one for each bean that flies.
            EXPECT_EQ(beansHeard(), 1);
            EXPECT_TRUE(shown("PanelSign/Content/all/day1/ed"));
            EXPECT_FALSE(shown("PanelSign/Content/effectDay"));
            EXPECT_EQ(find("PanelSign/Content/all/line/loading")->size().x, PanelSign::BarWidth(1));
            EXPECT_EQ(counterAfterBeans(), std::to_string(kStart + c.shown));
            // The back key closes the pop-up only; a second claim the same day sends nothing.
            d_->back();
            EXPECT_FALSE(shown("PanelSign/pop"));
            ASSERT_TRUE(d_->tap("PanelSign/Content/all/" +
                                std::string(c.untick ? "buttonSign" : "buttonSign_video")));
            EXPECT_TRUE(toasted("今日已签到，请明天再来"));
            EXPECT_EQ(find("DesktopHost/AdVideo"), nullptr);
        } else {
            d_->advance(0.5);
            EXPECT_TRUE(toasted(c.toast));
            EXPECT_FALSE(shown("PanelSign/pop"));
            EXPECT_FALSE(shown("PanelSign/Content/all/day1/ed"));
            EXPECT_EQ(beansHeard(), 0);
        }
        EXPECT_EQ(serverBalance(), kStart + c.shown);
        ASSERT_TRUE(d_->tap("PanelSign/Content/close"));
        // The dialog tells its opener whether the day is done: "1" after a claim, "0" when it
        // closes with the day still open.
        EXPECT_EQ(closed_.value_or("none"), c.shown ? "1" : "0") << "today still claimable";
        EXPECT_EQ(find("PanelSign"), nullptr);
    }
}

TEST_F(Rewards, APlayerWhoTouchedTheVideoBoxGetsNoAutomaticVideo) {
    serve();
    launch();
    registerPlayer();
    ASSERT_NE(open("PanelSign"), nullptr);
    ASSERT_TRUE(until([&] { return shown("PanelSign/Content/all"); }));
    ASSERT_TRUE(d_->tap("PanelSign/Content/all/buttonBox"));
    // The second tap puts the box back as it was at the start, so the touch itself, not the state
    // of the box, must be what stops the automatic video. The 6 s below go well past its 5 s.
    ASSERT_TRUE(d_->tap("PanelSign/Content/all/buttonBox"));
    EXPECT_EQ(find("PanelSign/Content/all/buttonBox")->sprite()->name, "cbon");
    EXPECT_NE(find("PanelSign/Content/all/buttonSign_video"), nullptr) << "ticked again";
    d_->advance(6);
    EXPECT_EQ(find("DesktopHost/AdVideo"), nullptr);
    EXPECT_FALSE(shown("PanelSign/Content/all/day1/ed"));
    EXPECT_EQ(serverBalance(), kStart);
}

// One game and one player run through three server days; only the server's clock moves. The days
// pay 100 + 200 + 300 = 600 and the box 2 * 300 = 600, so the balance ends at 2000 + 1200 = 3200.
TEST_F(Rewards, TheBoxOfDayThreePaysTwiceTheDayOnce) {
    serve();
    launch();
    registerPlayer();
    int total = 0;
    for (int day = 1; day <= 3; ++day) {
        SCOPED_TRACE(day);
        // Day 1 uses the server started above. The restart keeps the player's earlier sign-ins,
        // which the later days build on.
        if (day > 1) serve(static_cast<int64_t>((day - 1) * kDay));
        ASSERT_NE(open("PanelSign"), nullptr);
        ASSERT_TRUE(until([&] { return shown("PanelSign/Content/all"); }));
        EXPECT_TRUE(shown("PanelSign/Content/all/day" + std::to_string(day) + "/effectDay"));
        // Checked before the day's claim, so it holds on day 3 as well: the box opens with the
        // third sign-in, not with the start of the third day.
        EXPECT_FALSE(find("PanelSign/Content/all/line/day3/button")->interactable())
            << "the box waits for its day";
        // Each opening starts with the box ticked, so it has to be cleared again every day to get
        // the plain button.
        ASSERT_TRUE(d_->tap("PanelSign/Content/all/buttonBox"));
        ASSERT_TRUE(claim("PanelSign/Content/all/buttonSign", Video::NONE));
        total += popAmount("PanelSign");
        ASSERT_TRUE(d_->tap("PanelSign/pop/content/close"));
        // On day 3 the dialog stays open for the checks of the box that follow the loop.
        if (day < 3) {
            ASSERT_TRUE(d_->tap("PanelSign/Content/close"));
        }
    }
    EXPECT_EQ(total, 100 + 200 + 300);
    EXPECT_EQ(find("PanelSign/Content/all/line/loading")->size().x, PanelSign::BarWidth(3));
    // Signed and unopened: it wobbles between +30 and -30 degrees and can be opened.
    Node* box = find("PanelSign/Content/all/line/day3/button");
    EXPECT_EQ(box->sprite()->name, "sign_box2");
    EXPECT_TRUE(box->interactable());
    EXPECT_TRUE(shown("PanelSign/Content/all/line/day3/effectAdd"));
    // Both start beyond the far end of the swing, so the first frame replaces them. The limits of
    // 25 leave room for frames that do not fall exactly on the turning points at 30.
    float lo = 90, hi = -90;
    for (int i = 0; i < 90; ++i) {
        d_->frames(1);
        lo = std::min(lo, box->rotation()), hi = std::max(hi, box->rotation());
    }
    EXPECT_LT(lo, -25);
    EXPECT_GT(hi, 25);
    EXPECT_FALSE(find("PanelSign/Content/all/line/day5/button")->interactable());
    ASSERT_TRUE(d_->tap("PanelSign/Content/all/line/day3/button"));
    const int box3 = popAmount("PanelSign");
    EXPECT_EQ(box3, 600) << "twice the day";
    total += box3;
    EXPECT_EQ(find("PanelSign/Content/all/line/day3/button")->rotation(), 0);
    EXPECT_FALSE(find("PanelSign/Content/all/line/day3/button")->interactable());
    EXPECT_FALSE(shown("PanelSign/Content/effectAdd") ||
                 shown("PanelSign/Content/all/line/day3/effectAdd"));
    EXPECT_EQ(serverBalance(), kStart + total);
    ASSERT_TRUE(d_->tap("PanelSign/pop/content/close"));
    ASSERT_TRUE(d_->tap("PanelSign/Content/close"));
    EXPECT_EQ(closed_.value_or(""), "1") << "nothing left to claim";
}

// --- lucky wheel

struct SpinCase {
    const char* name;
    const char* fill;
    int owed;  // sets the balance: 2000 - owed
    const char* button;
    Video video;
    bool spins;
    const char* toast;
};

// The first two cases sit on either side of the price: 2000 - 1112 = 888 just pays for a spin,
// 2000 - 1113 = 887 is refused.
TEST_F(Rewards, TheWheelStopsOnTheServersSlotAndPaysIt) {
    const SpinCase cases[] = {
        {"paid at 888", "1", 1112, "buttonSpin", Video::NONE, true, ""},
        {"paid at 887", "1", 1113, "buttonSpin", Video::NONE, false, "金豆不足"},
        {"video", "1", 0, "buttonSpin_video", Video::WATCH, true, ""},
        {"video closed early", "1", 0, "buttonSpin_video", Video::ABANDON, false,
         "请完整观看视频广告"},
        {"no video", "0", 0, "buttonSpin_video", Video::FAILED, false, "暂无视频广告，请稍后再试"},
    };
    for (const SpinCase& c : cases) {
        SCOPED_TRACE(c.name);
        d_.reset();
        user_ = nullptr;
        serve();
        launch(c.fill);
        registerPlayer(c.owed);
        const int start = kStart - c.owed;
        auto* spin = open<PanelSpin>("PanelSpin");
        ASSERT_NE(spin, nullptr);
        ASSERT_TRUE(until([&] { return shown("PanelSpin/Content/buttonSpin"); }));
        EXPECT_EQ(text("PanelSpin/Content/all/pan/all/p1/num"), "100");
        EXPECT_EQ(find("PanelSpin/Content/all/pan/all/p8/dou")->sprite()->name, "dou1_big");
        const float before = find("PanelSpin/Content/all/pan")->rotation();
        ASSERT_TRUE(claim("PanelSpin/Content/" + std::string(c.button), c.video));
        if (!c.spins) {
            // A refused spin must leave no trace: the wheel has not turned, no spin is under way
            // and the balance is the same.
            d_->advance(0.5);
            EXPECT_TRUE(toasted(c.toast));
            EXPECT_FALSE(spin->isSpining);
            EXPECT_EQ(find("PanelSpin/Content/all/pan")->rotation(), before);
            EXPECT_EQ(serverBalance(), start);
            ASSERT_TRUE(d_->tap("PanelSpin/Content/close"));
            EXPECT_EQ(find("PanelSpin"), nullptr);
            continue;
        }
        ASSERT_TRUE(until([&] { return find("PanelSpin/Content/all/pan")->rotation() != before; }));
        std::string won;
        // The slot list is read only once the wheel is turning, and the prize is the slot marked
        // "1". Its pos is also the name of its node on the wheel, which the later check of the
        // amount uses.
        for (auto& s : *spin->ui.spin)
            if (s.isPrize == "1") won = s.pos;
        ASSERT_FALSE(won.empty());
        // Neither the close button nor the back key ends a spin.
        ASSERT_TRUE(d_->tap("PanelSpin/Content/close"));
        d_->back();
        ASSERT_NE(find("PanelSpin"), nullptr);
        const int shownAmount = popAmount("PanelSpin");
        EXPECT_FALSE(spin->isSpining);
        // The wheel turns towards negative angles, six to nine full turns with 200 degrees to
        // spare for where the slot lies: between -1960 and -3440 degrees.
        const float turned = find("PanelSpin/Content/all/pan")->rotation() - before;
        EXPECT_LE(turned, -360 * 6 + 200);
        EXPECT_GE(turned, -360 * 9 - 200);
        // Half the width of one of eight slots: 360 / 8 / 2 = 22.5 degrees.
        EXPECT_LT(spin->pointerAngle(won), 22.5f) << "the pointer rests inside " << won;
        EXPECT_EQ(std::to_string(shownAmount),
                  text("PanelSpin/Content/all/pan/all/" + won + "/num"));
        // Only the plain button costs beans. At a start of 888 the price takes everything, and the
        // balance afterwards is exactly the prize.
        const int paid = c.video == Video::NONE ? 888 : 0;
        EXPECT_EQ(counterAfterBeans(), std::to_string(start - paid + shownAmount));
        EXPECT_EQ(serverBalance(), start - paid + shownAmount);
        d_->back();
        EXPECT_FALSE(shown("PanelSpin/pop"));
        ASSERT_TRUE(d_->tap("PanelSpin/Content/close"));
        EXPECT_EQ(find("PanelSpin"), nullptr);
    }
}

// --- offline earnings

struct OfflineCase {
    const char* name;
    const char* fill;
    double away;       // seconds in the background
    bool serverMoved;  // the server's clock moved on as far (not: the device's clock ran ahead)
    bool untick;
    Video video;
    // 0 means no pop-up; -1 means a pop-up whose amount is not known beforehand, only that it is
    // below the device's count.
    int shown;
    const char* toast;
};

// A bean is earned for every 8 whole seconds: 600 / 8 = 75, tripled by a video to 225, while 7 s
// earn nothing.
TEST_F(Rewards, OfflineEarningsAfterAnAbsenceAndTripledThroughAVideo) {
    const OfflineCase cases[] = {
        {"600 s away", "1", 600, true, true, Video::NONE, 75, ""},
        {"600 s away, video", "1", 600, true, false, Video::WATCH, 225, ""},
        {"7 s away", "1", 7, true, true, Video::NONE, 0, "没有可以领取的金豆"},
        {"video closed early", "1", 600, true, false, Video::ABANDON, 0, "请完整观看视频广告"},
        {"no video", "0", 600, true, false, Video::FAILED, 0, "暂无视频广告，请稍后再试"},
        // The device counts 75 beans the server never saw earned: the pop-up shows the grant.
        {"device clock ahead", "1", 600, false, true, Video::NONE, -1, ""},
    };
    for (const OfflineCase& c : cases) {
        SCOPED_TRACE(c.name);
        d_.reset();
        user_ = nullptr;
        serve();
        launch(c.fill);
        registerPlayer();
        // Away for a while; the server's clock has moved on as far when the game comes back.
        d_->appEvent(AppEvent::Background);
        // Moved between the two app events, because the game measures its absence from one to the
        // other.
        now_ += std::chrono::seconds(static_cast<int64_t>(c.away));
        // The extra second keeps the server from being behind the device and does not change the
        // amount: 601 / 8 is still 75. The game is in the background during the restart and gets
        // the new address from serve().
        if (c.serverMoved) serve(static_cast<int64_t>(c.away) + 1);
        d_->appEvent(AppEvent::Foreground);
        const int pending = static_cast<int>(c.away) / 8;
        EXPECT_EQ(user_->values().offlineSum, pending);
        ASSERT_NE(open("PanelOffline"), nullptr);
        EXPECT_EQ(text("PanelOffline/Content/info"),
                  "当前可领取" + std::to_string(pending) + "金豆");
        if (c.untick) {
            ASSERT_TRUE(d_->tap("PanelOffline/Content/buttonBox"));
            ASSERT_TRUE(claim("PanelOffline/Content/buttonOff", c.video));
        } else {
            ASSERT_TRUE(claim("PanelOffline/Content/buttonOff_video", c.video));
        }
        if (c.shown < 0) {
            // The device counted 75, but the server's clock hardly moved. The pop-up has to show
            // the smaller grant, and the balance must have grown by that same number.
            const int granted = popAmount("PanelOffline");
            EXPECT_LT(granted, pending);
            EXPECT_EQ(serverBalance(), kStart + granted);
            continue;
        }
        if (c.shown) {
            EXPECT_EQ(popAmount("PanelOffline"), c.shown);
            EXPECT_FALSE(shown("PanelOffline/Content")) << "only the pop-up remains";
            EXPECT_EQ(user_->values().offlineSum, 0);
            EXPECT_EQ(counterAfterBeans(), std::to_string(kStart + c.shown));
            EXPECT_EQ(serverBalance(), kStart + c.shown);
            ASSERT_TRUE(d_->tap("PanelOffline/pop/content/close"));
            EXPECT_EQ(find("PanelOffline"), nullptr) << "closing the pop-up closes the dialog";
            continue;
        }
        d_->advance(0.5);
        EXPECT_TRUE(toasted(c.toast));
        EXPECT_FALSE(shown("PanelOffline/pop"));
        // A claim that fails must not use up the earnings: the count stays, so the player can try
        // again.
        EXPECT_EQ(user_->values().offlineSum, pending) << "still pending";
        EXPECT_EQ(serverBalance(), kStart);
        d_->back();
        EXPECT_EQ(find("PanelOffline"), nullptr);
    }
}

// --- free beans

TEST_F(Rewards, FreeBeansOnlyAfterAWholeVideo) {
    // The amount is fixed, so the one paid case ends at 2000 + 2000 = 4000 and the other two stay
    // at 2000.
    const struct {
        const char* name;
        const char* fill;
        Video video;
        int shown;
        const char* toast;
    } cases[] = {
        {"video", "1", Video::WATCH, 2000, ""},
        {"video closed early", "1", Video::ABANDON, 0, "请完整观看视频广告"},
        {"no video", "0", Video::FAILED, 0, "暂无视频广告，请稍后再试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d_.reset();
        user_ = nullptr;
        serve();
        launch(c.fill);
        registerPlayer();
        ASSERT_NE(open("PanelFree"), nullptr);
        ASSERT_TRUE(claim("PanelFree/Content/buttonFree_video", c.video));
        if (c.shown) {
            EXPECT_EQ(popAmount("PanelFree"), c.shown);
            EXPECT_FALSE(shown("PanelFree/Content"));
            // This and the next check must come before counterAfterBeans(), which runs the 2 s in
            // which the beans land. Until then the floor's counter still has its initial 0, though
            // the server has already granted the beans.
            EXPECT_GT(beansFlying(), 0);
            EXPECT_EQ(text("floor/top/dou1/num"), "0") << "the counter waits for the beans";
            EXPECT_EQ(counterAfterBeans(), std::to_string(kStart + c.shown));
            EXPECT_EQ(beansFlying(), 0);
            EXPECT_EQ(serverBalance(), kStart + c.shown);
            ASSERT_TRUE(d_->tap("PanelFree/pop/content/close"));
            EXPECT_EQ(find("PanelFree"), nullptr);
            EXPECT_TRUE(closed_.has_value()) << "the opener hears the close";
            continue;
        }
        d_->advance(0.5);
        EXPECT_TRUE(toasted(c.toast));
        EXPECT_FALSE(shown("PanelFree/pop"));
        EXPECT_EQ(serverBalance(), kStart);
        ASSERT_TRUE(d_->tap("PanelFree/Content/close"));
        EXPECT_EQ(find("PanelFree"), nullptr);
    }
}

}  // namespace
}  // namespace xqtest
