/*
 * Follows a panel from openPanel to its destruction: when its start callbacks run, how arguments
 * and listeners are gathered, how it animates, waits, takes the focus and reports back. The
 * fixture gives each test a new Driver with the demo screen, and time moves only when a test steps
 * it. Opening therefore leaves a gap before the next frame, in which the opener may still chain
 * SetAgent and SetArgument. The panels record their callbacks in events, which the tests compare
 * in order.
 */
#include "tests/shell/demo_panels.h"

namespace xqtest {
using namespace xq;
namespace {

using xqtest::PanelDemoDialog;
using xqtest::PanelPlain;

class PanelTest : public ::testing::Test {
protected:
    Driver d{xqtest::demoOptions()};
};

TEST_F(PanelTest, WithoutAnimationBothStartsComeBeforeTheFirstUpdate) {
    auto* p = openPanel<PanelPlain>(d.engine(), "shell_plain");
    EXPECT_TRUE(p->events.empty());  // the opener's step is not over yet
    d.frames(1);
    // PanelPlain has no opening animation to wait for, so one frame brings both starts and the
    // first update.
    EXPECT_EQ(p->events, (std::vector<std::string>{"onStart(false)", "onStart(true)", "update"}));
}

TEST_F(PanelTest, ArgumentsAndAgentsSetAfterCreationAreSeenInFirstStart) {
    auto* p = openPanel<PanelDemoDialog>(d.engine(), "shell_dialog");
    // Both listener forms are used, with one and with two parameters. Agents add up, giving 2,
    // while the second title replaces the first.
    p->SetAgent([](PANEL_AGENT) {})->SetArgument({{"title", std::string("first")}});
    p->SetAgent([](PANEL_AGENT, const Payload&) {
     })->SetArgument({{"title", std::string("second")}});
    d.frames(1);
    EXPECT_EQ(p->titleSeen, "second");
    EXPECT_EQ(p->agentsSeen, 2u);
    // The dialog is animated, so onStart(true) is still to come after this frame.
    EXPECT_EQ(p->events, (std::vector<std::string>{"onStart(false)"}));
}

TEST_F(PanelTest, ArgumentsAbsentUntilSetAndMergedByKey) {
    auto* p = openPanel<PanelPlain>(d.engine(), "shell_plain");
    EXPECT_EQ(p->GetArgument(), nullptr);
    p->SetArgument({{"a", 1}, {"b", 2}});
    // Merging overwrites b and leaves a alone, so a caller can add arguments in several steps.
    p->SetArgument({{"b", 3}});
    ASSERT_NE(p->GetArgument(), nullptr);
    EXPECT_EQ(std::any_cast<int>(p->GetArgument()->at("a")), 1);
    EXPECT_EQ(std::any_cast<int>(p->GetArgument()->at("b")), 3);
}

TEST_F(PanelTest, ListenersRunInOrderAndOneArgumentOnesOnlyOnce) {
    auto* p = openPanel<PanelPlain>(d.engine(), "shell_plain");
    std::vector<std::string> log;
    p->SetAgent([&](PANEL_AGENT) { log.push_back("ac1"); })
        ->SetAgent([&](PANEL_AGENT, const Payload& v) { log.push_back("ac2a:" + payloadText(v)); })
        ->SetAgent([&](PANEL_AGENT) { log.push_back("ac2"); })
        ->SetAgent([&](PANEL_AGENT, const Payload&) { log.push_back("ac2b"); });
    p->OnAction(PANEL_AGENT::DESTROY, std::string("sure"));
    p->OnAction(PANEL_AGENT::DESTROY, Payload{});
    // One-argument listeners run ahead of the two-argument ones, whatever the order of
    // registration: ac2 comes before ac2a. They are gone by the second action, while the
    // two-argument ones hear both.
    EXPECT_EQ(log, (std::vector<std::string>{"ac1", "ac2", "ac2a:sure", "ac2b", "ac2a:", "ac2b"}));
}

TEST_F(PanelTest, OpeningAnimationScalesContentAndFadesTheMask) {
    auto* p = openPanel<PanelDemoDialog>(d.engine(), "shell_dialog");
    Node* content = d.find("PanelDemoDialog/Content");
    Node* mask = d.find("PanelDemoDialog/mask");
    d.frames(1);
    EXPECT_EQ(content->scale().x, 0.0f);
    EXPECT_EQ(mask->colour(), (Colour{0, 0, 0, 0}));
    d.frames(6);
    // After 6 of 12 steps the mask has half its final alpha, about 0.267.
    EXPECT_NEAR(mask->alpha(), 0.53333336f * 6 / 12, 1e-4);  // fixed step per update
    EXPECT_GT(content->scale().x, 0.5f);                     // OutQuad is ahead of linear
    // Still just onStart(false): the second start waits for the animation to end.
    EXPECT_EQ(p->events.size(), 1u);
    d.frames(6);
    EXPECT_EQ(content->scale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(mask->colour(), (Colour{0, 0, 0, 0.53333336f}));
    EXPECT_EQ(p->events, (std::vector<std::string>{"onStart(false)", "onStart(true)"}));
}

TEST_F(PanelTest, WaitsRunInEngineTimeAndDieWithThePanel) {
    auto* p = openPanel<PanelPlain>(d.engine(), "shell_plain");
    d.frames(1);
    std::vector<std::string> log;
    p->WaitForSeconds(0.5, [&] { log.push_back("seconds"); });
    p->WaitForEndOfFrame([&] { log.push_back("end of frame"); });
    d.frames(1);
    // Half a second has not passed after one frame, so only the end-of-frame wait has fired.
    EXPECT_EQ(log, (std::vector<std::string>{"end of frame"}));
    d.advance(0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"end of frame", "seconds"}));

    auto* q = openPanel<PanelPlain>(d.engine(), "shell_plain");
    d.frames(1);
    q->WaitForSeconds(0.1, [&] { log.push_back("late"); });
    q->WaitForEndOfFrame([&] { log.push_back("late"); });
    // Destroyed before a frame could run either wait. The full second below is well past the 0.1 s
    // delay, so a surviving callback would make the log longer than 2.
    q->SetDestroy();
    d.advance(1);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(PanelTest, SetDestroyReportsWithoutPayloadAndRestoresFocus) {
    // The demo screen holds the focus before the panel opens; the panel keeps it in callback and
    // hands it back on closing.
    NodeRef screen = d.find("demo");
    auto* p = openPanel<PanelPlain>(d.engine(), "shell_plain");
    bool empty = false;
    // Starts as false and turns true only if the listener is really called with an empty payload,
    // so a missing report fails too.
    p->SetAgent([&](PANEL_AGENT, const Payload& v) { empty = !v.has_value(); });
    d.frames(1);
    EXPECT_TRUE(p->IsFocus());
    EXPECT_EQ(p->callback, screen);
    NodeRef node = p->node();
    p->SetDestroy();
    EXPECT_TRUE(empty);
    // No frame is stepped after SetDestroy: the report, the node's end and the return of the focus
    // all happen within the call.
    EXPECT_FALSE(node.alive());
    EXPECT_EQ(AppContext::of(d.engine()).keys.CurrentReceiver(), screen);
}

TEST_F(PanelTest, CloseWithPlaysTheButtonSoundFirst) {
    std::vector<std::string> log;
    AppContext::of(d.engine()).buttonSound = [&] { log.push_back("sound"); };
    auto* p = openPanel<PanelDemoDialog>(d.engine(), "shell_dialog");
    p->SetAgent([&](PANEL_AGENT, const Payload& v) { log.push_back(payloadText(v)); });
    d.frames(1);
    // The sound hook and the listener write to the same log, which is what makes their order
    // visible.
    p->closeWith(std::string("quit"));
    EXPECT_EQ(log, (std::vector<std::string>{"sound", "quit"}));
}

TEST_F(PanelTest, APanelThatCannotBeBuiltIsLoggedAndNotOpened) {
    // Missing, broken, and a template without a panel of the asked type.
    std::vector<std::string> names{"no_such_panel", "engine_bad_field", "shell_pop"};
    for (const std::string& name : names) {
        std::vector<std::string> logged;
        setLogSink([&](LogLevel, const std::string& line) { logged.push_back(line); });
        size_t before = d.engine().root()->childCount();
        EXPECT_EQ(openPanel<PanelDemoDialog>(d.engine(), name), nullptr) << name;
        // The sink refers to the local logged, so it must be taken out before that vector goes out
        // of scope.
        setLogSink({});
        // Gives the engine a frame to drop what a failed attempt had already created before the
        // children are counted again.
        d.frames(1);
        EXPECT_EQ(d.engine().root()->childCount(), before) << name << ": nothing left behind";
        ASSERT_EQ(logged.size(), 1u) << name;
        EXPECT_NE(logged[0].find(name), std::string::npos) << logged[0];
    }
}

}  // namespace
}  // namespace xqtest
