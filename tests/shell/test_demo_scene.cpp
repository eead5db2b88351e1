/*
 * Drives the demo screen and its dialog through taps and keys, and checks who receives them.
 * Opening a dialog moves the key focus to it, and closing hands the focus back to whoever had it
 * before, along with a payload for the opener. Taps take another way, through the node tree, where
 * a mask or the locker can stop them. The counters and payload lists in the panels show what
 * arrived.
 */
#include "tests/shell/demo_panels.h"

namespace xqtest {
using namespace xq;
namespace {

using xqtest::dialogPanel;
using xqtest::screenPanel;

TEST(DemoScene, DialogOverScreenClosesWithPayloadAndGivesFocusBack) {
    Driver d(xqtest::demoOptions());
    auto* screen = screenPanel(d);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->IsFocus());

    ASSERT_TRUE(d.tap("demo/Content/open"));
    auto* dialog = dialogPanel(d);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsFocus());
    EXPECT_EQ(d.find("PanelDemoDialog")->position(), (Vec3{0, 1, -4}));
    EXPECT_EQ(dialog->titleSeen, "hello");
    // The mask traps taps meant for the screen behind the dialog.
    EXPECT_FALSE(d.tap("demo/Content/open"));
    // Waits for both onStart calls, false and true, for at most a second before the dialog is
    // used.
    ASSERT_TRUE(d.runUntil([&] { return dialog->events.size() == 2; }, 1.0));

    ASSERT_TRUE(d.tap("PanelDemoDialog/Content/sure"));
    EXPECT_EQ(d.find("PanelDemoDialog"), nullptr);
    EXPECT_EQ(screen->payloads, (std::vector<std::string>{"sure"}));
    EXPECT_TRUE(screen->IsFocus());
}

TEST(DemoScene, BackKeyGoesToTheDialogThenToTheScreenAgain) {
    Driver d(xqtest::demoOptions());
    auto* screen = screenPanel(d);
    d.tap("demo/Content/open");
    d.back();
    EXPECT_EQ(d.find("PanelDemoDialog"), nullptr);
    EXPECT_EQ(screen->payloads, (std::vector<std::string>{"cancel"}));
    // The key that closed the dialog is used up by it; the screen counts just the next one.
    EXPECT_EQ(screen->backs, 0);
    d.back();
    EXPECT_EQ(screen->backs, 1);
}

TEST(DemoScene, LetterAIsBackAndOtherKeysAreNeverForwarded) {
    Driver d(xqtest::demoOptions());
    auto* screen = screenPanel(d);
    d.press(Key::A);
    d.press(Key::Other);
    // One back from two presses: A counted and Other did not.
    EXPECT_EQ(screen->backs, 1);
    AppContext::of(d.engine()).keys.receiverKeyCode(Key::A);  // only the back key itself is routed
    EXPECT_EQ(screen->backs, 1);
}

TEST(DemoScene, LockDropsKeysAndTaps) {
    Driver d(xqtest::demoOptions());
    auto* screen = screenPanel(d);
    Node* locker = d.find("noDestroy/locker");
    ASSERT_NE(locker, nullptr);
    // Blocking input on this node is all it takes to lock: isLocking() reads true from it and keys
    // are dropped as well as taps.
    locker->setBlocksInput(true);
    EXPECT_TRUE(AppContext::of(d.engine()).locker.isLocking());
    d.back();
    d.press(Key::A);
    EXPECT_FALSE(d.tap("demo/Content/open"));
    d.tapAt({4, 8});  // nothing here but the screen-wide tap item
    EXPECT_EQ(screen->backs, 0);
    EXPECT_EQ(screen->touches, 0);
    EXPECT_EQ(d.find("PanelDemoDialog"), nullptr);

    // The same back key and tap now get through, so it was the lock that stopped them. Counts of
    // exactly 1 show that what came during the lock was dropped and not held back for later.
    locker->setBlocksInput(false);
    d.back();
    d.tapAt({4, 8});
    EXPECT_EQ(screen->backs, 1);
    EXPECT_EQ(screen->touches, 1);
}

TEST(DemoScene, ScreenTapsGoToTheFocusedPanelOnly) {
    Driver d(xqtest::demoOptions());
    auto* screen = screenPanel(d);
    d.tapAt({4, 8});
    EXPECT_EQ(screen->touches, 1);
    d.tap("demo/Content/open");
    d.tapAt({4, 8});  // swallowed by the dialog's mask
    EXPECT_EQ(screen->touches, 1);
}

TEST(DemoScene, OutOfOrderCloseLeavesNoReceiverUntilAPanelStarts) {
    Driver d(xqtest::demoOptions());
    auto* screen = screenPanel(d);
    d.tap("demo/Content/open");
    auto* lower = dialogPanel(d);
    // Opened from the engine while the first dialog has the focus, so it remembers that dialog as
    // the one to hand the focus back to.
    auto* upper = openPanel<xqtest::PanelDemoDialog>(d.engine(), "shell_dialog");
    d.frames(1);
    EXPECT_TRUE(upper->IsFocus());
    lower->SetDestroy();  // closes under the upper one: focus goes to the screen...
    upper->SetDestroy();  // ...then back to the destroyed lower dialog
    // The receiver still refers to a node that is gone, so it has to be asked whether it is alive
    // before use; keys sent meanwhile go nowhere.
    EXPECT_FALSE(AppContext::of(d.engine()).keys.CurrentReceiver().alive());
    d.back();
    EXPECT_EQ(screen->backs, 0);
    // Taps do not depend on the key focus, so the button still works, and the dialog it opens
    // takes the focus when it starts.
    d.tap("demo/Content/open");
    EXPECT_TRUE(dialogPanel(d)->IsFocus());
    d.back();  // the new dialog has focus and closes, handing it back to the dead one
    EXPECT_EQ(d.find("PanelDemoDialog"), nullptr);
    d.back();
    EXPECT_EQ(screen->backs, 0);
}

TEST(DemoScene, NewSceneTakesFocusWhenItStarts) {
    Driver d(xqtest::demoOptions());
    // The new scene's node has the same name, so find("demo") could not tell old from new; this
    // reference stays with the first node and reports its end.
    NodeRef first = d.find("demo");
    d.tap("demo/Content/open");
    d.loadScene("demo");
    EXPECT_FALSE(first.alive());
    EXPECT_EQ(d.find("PanelDemoDialog"), nullptr);
    ASSERT_NE(screenPanel(d), nullptr);
    EXPECT_TRUE(screenPanel(d)->IsFocus());
    // The persistent tree is made once at setup and survives the scene change, unlike the open
    // dialog.
    EXPECT_NE(d.find("noDestroy/locker"), nullptr);
    EXPECT_NE(d.find("keys/screenTap"), nullptr);  // moved to the top when it started
}

}  // namespace
}  // namespace xqtest
