/*
 * Checks sounds and toasts on a headless engine whose audio device only records what it is asked
 * to play. A test calls the audio manager or the app, moves the clock with advance(), then reads
 * the recorded clips, loops and volume. One-shots land in a list in the order played, while
 * looping sounds are asked for by name. The toast tests reuse the same fixture and follow the
 * toast's position over time.
 */
#include <gtest/gtest.h>

#include "engine/driver.h"
#include "shell/app_context.h"
#include "shell/panel_base.h"

namespace xqtest {
using namespace xq;
namespace {

class AudioFacade : public ::testing::Test {
protected:
    void SetUp() override {
        DriverOptions o;
        o.config.assetsDir = XQ_ASSETS_DIR;
        o.setup = [](Engine& e) {
            registerAudioBehaviours(e.behaviours());
            e.templates().instantiate("audio");
        };
        d = std::make_unique<Driver>(std::move(o));
        d->frames(1);
    }
    RecordingAudio& rec() { return static_cast<RecordingAudio&>(d->engine().audio()); }
    AppContext& ctx() { return AppContext::of(d->engine()); }
    AudioManagerScript& am() { return ctx().audio; }
    App& app() { return ctx().instance.App(); }
    std::unique_ptr<Driver> d;
};

TEST_F(AudioFacade, OneShotsOverlapAndTheSwitchSilencesThemButNotTheMusic) {
    am().playBG(true);
    am().playButton();
    am().playButton();
    am().playSelect();
    EXPECT_EQ(rec().played, (std::vector<std::string>{"button", "button", "select"}));
    app().effectSound = 0;
    // Default arguments do not exist for calls through a member pointer, so the 0 that
    // playButton() may leave out is written here.
    for (auto play : {&AudioManagerScript::playButton, &AudioManagerScript::playPut,
                      &AudioManagerScript::playChi, &AudioManagerScript::playWin})
        (am().*play)(0);
    am().playEffect("JueSha");
    am().playDi(true);
    // Gives a delayed sound time to come through, so the count of 3 from before the switch also
    // covers late ones.
    d->advance(0.5);
    EXPECT_EQ(rec().played.size(), 3u);
    EXPECT_FALSE(rec().isLooping("di"));
    EXPECT_TRUE(rec().isLooping("bg"));
    am().playBG(false);
    EXPECT_FALSE(rec().isLooping("bg"));
}

TEST_F(AudioFacade, EffectsByNameWithTheirDelays) {
    struct Case {
        const char* name;
        const char* clip;
        bool delayed;
    } cases[] = {{"ShuangPao", "effect2", false}, {"ShuangJuCuo", "effect3", false},
                 {"JiangJun", "effect4", true},   {"KunBi", "effect5", false},
                 {"JueSha", "effect6", false},    {"chi", "chi2", true}};
    // A delayed clip is still absent after 0.08 s and there after 0.13 s, so its delay lies in
    // between; the others are recorded at once. The list is cleared first so that it holds this
    // case's clip alone.
    for (const Case& c : cases) {
        rec().played.clear();
        am().playEffect(c.name, 0);
        EXPECT_EQ(rec().played.empty(), c.delayed) << c.name;
        d->advance(0.08);
        EXPECT_EQ(rec().played.empty(), c.delayed) << c.name;
        d->advance(0.05);
        EXPECT_EQ(rec().played, (std::vector<std::string>{c.clip})) << c.name;
    }
    rec().played.clear();
    am().playEffect("", 0);
    am().playEffect("Unknown", 0);
    am().playKaiju();
    d->advance(0.2);
    EXPECT_TRUE(rec().played.empty());
}

TEST_F(AudioFacade, MuteallOnlyActsOnIPhone) {
    // Neither 0 nor 1, so a write by muteall would show. On "ios" unmuting then gives full volume,
    // not this earlier value.
    rec().volume = 0.5f;
    am().muteall(false);
    EXPECT_FLOAT_EQ(rec().volume, 0.5f);
    app().platform = "ios";
    am().muteall(true);
    EXPECT_FLOAT_EQ(rec().volume, 0.0f);
    am().muteall(false);
    EXPECT_FLOAT_EQ(rec().volume, 1.0f);
}

TEST_F(AudioFacade, PanelsCloseWithTheButtonSound) {
    Node* n = d->engine().root()->addChild("dialog");
    auto* p = n->addBehaviour<PanelBase>();
    // The sound comes from closeWith in the base class, so a panel needs no code of its own for
    // it.
    p->closeWith(std::string("sure"));
    EXPECT_EQ(rec().played, (std::vector<std::string>{"button"}));
}

class Toast : public AudioFacade {
protected:
    Node* toast() { return d->find("toast"); }
    std::string text() { return toast()->find("content/info")->text()->value; }
};

TEST_F(Toast, SlidesInWaitsAndSlidesOut) {
    app().OpenToast("不能送将");
    ASSERT_NE(toast(), nullptr);
    EXPECT_TRUE(toast()->persistent());
    EXPECT_EQ(text(), "不能送将");
    EXPECT_EQ(toast()->position(), (Vec3{10, -2, -7}));
    d->advance(0.7);  // 10 units at 15 a second
    EXPECT_FLOAT_EQ(toast()->position().x, 0);
    d->advance(0.4);  // still resting half a second after arriving
    EXPECT_FLOAT_EQ(toast()->position().x, 0);
    // Now at 1.9 s: sliding in takes 10 / 15 = 0.67 s and the rest 0.5 s, so it leaves at about
    // 1.17 s and is gone by about 1.83 s.
    d->advance(0.8);
    EXPECT_EQ(toast(), nullptr);
}

TEST_F(Toast, OneAtATime) {
    app().OpenToast("a");
    d->advance(0.3);
    app().OpenToast("a");  // the same text still showing: nothing new
    d->frames(1);
    EXPECT_EQ(d->engine().root()->childCount(), 2u);  // the audio node and one toast
    app().OpenToast("b");
    d->frames(1);
    EXPECT_EQ(d->engine().root()->childCount(), 2u);
    EXPECT_EQ(text(), "b");
    // The first toast, 0.3 s into its way from x = 10, would be near 10 - 0.3 * 15 = 5.5, so a
    // value above 8 can only be the new one.
    EXPECT_GT(toast()->position().x, 8);  // the new toast has only just started in
}

}  // namespace
}  // namespace xqtest
