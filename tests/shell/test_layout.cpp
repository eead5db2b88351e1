/*
 * Checks how screens and popups are laid out, driving a headless engine through Driver. Each test,
 * or each screen size in the first one, builds its own Driver, so screen settings, anchors and
 * running tweens do not carry over. The tests change the screen or activate nodes, step the engine
 * where time matters, and read the resulting node state.
 */
#include "tests/shell/demo_panels.h"

namespace xqtest {
using namespace xq;
namespace {

TEST(Layout, ScreenRatioFactors) {
    struct Case {
        int w, h;
        float only, hw;
    } cases[] = {{1080, 1920, 1.0f, 1.7777778f},
                 {1080, 2340, 1.21875f, 2.1666667f},
                 {1920, 1080, 1.0f, 0.5625f}};
    for (auto& c : cases) {
        Driver d(xqtest::demoOptions());
        Screen s;
        s.setSize(c.w, c.h);
        d.engine().setScreen(s);
        // getOnly is the height-to-width ratio relative to 1920 ÷ 1080: 2340 ÷ 1920 = 1.21875. The
        // landscape case stays at 1 instead of dropping below it.
        EXPECT_NEAR(UIadaptation::getOnly(d.engine().screen()), c.only, 1e-5) << c.w << "x" << c.h;
        EXPECT_NEAR(UIadaptation::getH_W(d.engine().screen()), c.hw, 1e-5) << c.w << "x" << c.h;
    }
}

TEST(Layout, SafeAreaMovesTopAndBottomAnchorsOnce) {
    Driver d(xqtest::demoOptions());
    Screen s;
    s.setSize(1080, 2340);
    s.safeArea = {0, 68, 1080, 2340 - 68 - 132};  // notch of 132 px at the top, 68 at the bottom
    d.engine().setScreen(s);
    EXPECT_EQ(SA::GetRectY(d.engine().screen()), 68.0f);
    EXPECT_EQ(SA::GetRectHeight(d.engine().screen()), 2140.0f);
    Node* title = d.find("demo/Content/title");
    Node* footer = d.find("demo/Content/footer");
    Node* open = d.find("demo/Content/open");
    SetSafeArea(title);
    SetSafeArea(footer);
    SetSafeArea(open);                                 // not anchored: unchanged
    EXPECT_EQ(title->anchor()->offset.y, -100 - 108);  // int(132 × 1920 ÷ 2340) = 108
    EXPECT_EQ(footer->anchor()->offset.y, 60 + 55);    // int(68 × 1920 ÷ 2340) = 55
    // The 2340 px screen is 23.4 world units high, shared by 1920 design pixels. The title sits
    // 100 + 108 = 208 of them below the top edge at 11.7, so at about 9.165.
    float perDesignPx = 23.4f / 1920;
    EXPECT_NEAR(title->worldPosition().y, 11.7f - 208 * perDesignPx, 1e-4);
    EXPECT_EQ(open->position(), (Vec3{0, -2, 0}));
    SetSafeArea(title);  // each call adds the inset again
    EXPECT_EQ(title->anchor()->offset.y, -100 - 216);
}

TEST(Layout, PopAnimScalesContentAndFadesAMaskWhenThereIsOne) {
    Driver d(xqtest::demoOptions());
    d.engine().templates().instantiate("shell_pop");
    d.frames(1);
    Node* pop = d.find("pops/pop");
    Node* bare = d.find("pops/bare");
    pop->setActive(true);
    bare->setActive(true);
    // The start values are set during activation itself: no frame has run since setActive.
    EXPECT_EQ(pop->find("Content")->scale().x, 0.0f);
    EXPECT_EQ(pop->find("mask")->alpha(), 0.0f);
    d.advance(0.2);
    EXPECT_EQ(pop->find("Content")->scale().x, 1.0f);
    EXPECT_EQ(bare->find("Content")->scale().x, 1.0f);
    EXPECT_EQ(pop->find("mask")->colour(), (Colour{0, 0, 0, 0.53333336f}));
    // Shown again while still animating: the running tween is stopped and it starts over.
    pop->setActive(false);
    pop->setActive(true);
    d.frames(3);
    pop->setActive(false);
    pop->setActive(true);
    EXPECT_EQ(pop->find("Content")->scale().x, 0.0f);
    // Two tweens left on the same node would both write its scale, so the restart must leave
    // exactly one.
    EXPECT_EQ(d.engine().tweens().countFor(pop->find("Content")), 1u);
}

TEST(Layout, TextMeshOrderAndItself) {
    Driver d(xqtest::demoOptions());
    d.engine().templates().instantiate("shell_pop");
    d.frames(1);
    Node* label = d.find("pops/label");
    EXPECT_EQ(label->sortOrder(), 5);
    EXPECT_EQ(label->layer(), "l1");
    Node* kept = d.find("demo/Content/open");
    kept->addBehaviour<Itself>();
    // The added behaviour gets a frame to start before the scene is reloaded.
    d.frames(1);
    d.loadScene("demo");
    // The same node is now found by its bare name, no longer under demo/Content, so it outlived
    // the scene it came from.
    EXPECT_EQ(d.find("open"), kept);
}

}  // namespace
}  // namespace xqtest
