// Scroll areas and the tap rules, through Driver on the "list" scene: a 4-unit viewport at the
// origin over ten 1-unit items (item0 at the top, item3 the last one in view), content 10 long.
#include <gtest/gtest.h>

#include "engine/driver.h"
#include "engine/script.h"
#include "engine/scroll_area.h"
#include "engine/sdl_renderer.h"
#include "tests/engine/engine_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

class ScrollTest : public ::testing::Test {
protected:
    Driver d{xqtest::testOptions([](Engine& e) { e.scenes().add("list", "engine_scroll"); })};
    void SetUp() override { ASSERT_TRUE(d.loadScene("list")); }
    ScrollArea* area() { return d.find("list/scroll")->getBehaviour<ScrollArea>(); }
    std::string item(int i) { return "list/scroll/content/item" + std::to_string(i); }
    const std::vector<std::string>& clicked() {
        return d.find("list")->getBehaviour<Clicker>()->clicked;
    }
    // Runs until the content has stopped coasting.
    void settle() {
        ASSERT_TRUE(d.runUntil([&] { return area()->velocity() == 0; }, 10));
    }
};

TEST_F(ScrollTest, ADragMovesTheContentClampedAtTheEndsAndOpensNothing) {
    struct Case {
        float from, dy, atLeast, atMost;
    } cases[] = {{0, 2, 2, 6},     // up by 2, coasting on, never past the end
                 {0, -2, 0, 0},    // down at the start: stays there
                 {0, 30, 6, 6},    // far past the end: stops at 10 - 4
                 {6, 2, 6, 6},     // up at the end: stays there
                 {6, -30, 0, 0}};  // and all the way back
    for (const Case& c : cases) {
        area()->setOffset(c.from);
        EXPECT_TRUE(d.drag("list/scroll", 0, c.dy));
        settle();
        EXPECT_GE(area()->offset(), c.atLeast) << "drag " << c.dy << " from " << c.from;
        EXPECT_LE(area()->offset(), c.atMost) << "drag " << c.dy << " from " << c.from;
        EXPECT_FLOAT_EQ(d.find("list/scroll/content")->position().y, area()->offset());
    }
    EXPECT_TRUE(clicked().empty());
    EXPECT_FALSE(d.engine().input().lastTapTarget().alive()) << "a drag taps nothing";
}

TEST_F(ScrollTest, ADragCoastsAfterTheReleaseAndSlowsDown) {
    d.drag(item(2), 0, 1);
    float released = area()->offset(), speed = area()->velocity();
    EXPECT_GT(speed, 0);
    d.frames(10);
    EXPECT_GT(area()->offset(), released);
    EXPECT_LT(area()->velocity(), speed);
    // A tap while it coasts catches it and opens nothing.
    ASSERT_GT(area()->velocity(), 1);
    d.tapAt({0, 0});
    EXPECT_EQ(area()->velocity(), 0);
    EXPECT_TRUE(clicked().empty());
    d.tapAt({0, 0});
    EXPECT_EQ(clicked().size(), 1u) << "the next tap, on a still list, goes through";
    // A finger that stops before it lets go does not fling.
    area()->setOffset(0);
    Input& in = d.engine().input();
    in.pointerDown({0, 0});
    d.frames(1);
    in.pointerMove({0, 1});
    d.frames(30);
    in.pointerUp({0, 1});
    settle();
    EXPECT_LT(area()->offset(), 1.05f);
}

TEST_F(ScrollTest, OnlyWhatIsInViewTakesTaps) {
    EXPECT_TRUE(d.tap(item(1)));
    EXPECT_FALSE(d.tap(item(6))) << "clipped out of view";
    EXPECT_EQ(clicked(), (std::vector<std::string>{"item1"}));
    area()->setOffset(5);  // item6 now sits at y 0.5, item1 at 4.5 above the viewport
    EXPECT_TRUE(d.tap(item(6)));
    EXPECT_FALSE(d.tap(item(1)));
    EXPECT_TRUE(d.tap("list/outside")) << "outside the viewport, nothing clips it";
    EXPECT_EQ(clicked(), (std::vector<std::string>{"item1", "item6", "outside"}));
}

TEST_F(ScrollTest, ATapFiresOnReleaseOnThePressedNodeWithinTheSlop) {
    Input& in = d.engine().input();
    struct Case {
        Vec2 release;
        bool taps;
    } cases[] = {{{0, 0.5f}, true},
                 {{0.1f, 0.55f}, true},  // a little off, within the slop
                 {{0, 0.8f}, false},     // moved past the slop: a drag
                 {{0, 0.5f}, true}};
    for (const Case& c : cases) {
        area()->setOffset(0);
        size_t before = clicked().size();
        in.pointerDown({0, 0.5f});  // item1
        d.frames(1);
        EXPECT_EQ(clicked().size(), before) << "nothing fires on the press";
        in.pointerMove(c.release);
        in.pointerUp(c.release);
        d.frames(1);
        EXPECT_EQ(clicked().size(), before + (c.taps ? 1 : 0)) << c.release.x << "," << c.release.y;
    }
    // A press that went past the slop and came back is still a drag.
    in.pointerDown({0, 0.5f});
    in.pointerMove({0, 1.5f});
    in.pointerUp({0, 0.5f});
    d.frames(1);
    EXPECT_EQ(clicked(), (std::vector<std::string>{"item1", "item1", "item1"}));
}

TEST_F(ScrollTest, ADialogOpenedDuringThePressTakesTheRelease) {
    Input& in = d.engine().input();
    in.pointerDown({0, 0.5f});
    d.frames(1);
    Node* mask = d.engine().root()->addChild("mask");
    mask->setLayer("ui");
    mask->setScreenWide(true);
    mask->setBlocksInput(true);
    in.pointerUp({0, 0.5f});
    d.frames(1);
    EXPECT_TRUE(clicked().empty());
    // And the mask keeps drags and the wheel from the list behind it.
    d.drag(item(1), 0, 2);
    d.wheel(item(1), -2);
    EXPECT_EQ(area()->offset(), 0);
}

TEST_F(ScrollTest, TheWheelScrollsByItsStepClampedAtTheEnds) {
    struct Case {
        float notches, want;
    } cases[] = {{-2, 2}, {-1, 3}, {1, 2}, {-10, 6}, {10, 0}};
    for (const Case& c : cases) {
        EXPECT_TRUE(d.wheel("list/scroll", c.notches));
        EXPECT_FLOAT_EQ(area()->offset(), c.want) << "wheel " << c.notches;
    }
    d.wheel("list/outside", -2);
    EXPECT_EQ(area()->offset(), 0) << "the wheel outside the viewport scrolls nothing";
}

TEST_F(ScrollTest, AStoredPositionRestoresAfterTheSceneComesBack) {
    d.drag("list/scroll", 0, 1.5f);
    settle();
    float left = area()->offset();
    ASSERT_GT(left, 1.5f);
    d.engine().store().setFloat("map1", left);
    d.loadScene("list");
    EXPECT_EQ(area()->offset(), 0) << "a fresh page starts at the top";
    area()->setOffset(d.engine().store().getFloat("map1", 0));
    EXPECT_FLOAT_EQ(area()->offset(), left);
    area()->setNormalizedPosition(0.5f);
    EXPECT_FLOAT_EQ(area()->offset(), 3);
    EXPECT_FLOAT_EQ(area()->normalizedPosition(), 0.5f);
    EXPECT_TRUE(d.tap(item(4))) << "item4 is in view at the restored position";
}

TEST_F(ScrollTest, NonInteractableNodesTakeNoTapAndNoDrag) {
    Node* one = d.find(item(1));
    one->setInteractable(false);
    EXPECT_FALSE(d.tap(item(1)));
    EXPECT_TRUE(one->sprite()) << "still drawn as the template says";
    one->setInteractable(true);
    EXPECT_TRUE(d.tap(item(1)));
    d.find("list/scroll")->setInteractable(false);
    EXPECT_FALSE(d.tap(item(2))) << "nor does anything below a non-interactable node";
    d.drag(item(2), 0, 2);
    EXPECT_EQ(area()->offset(), 0);
    EXPECT_EQ(clicked(), (std::vector<std::string>{"item1"}));
}

TEST_F(ScrollTest, EveryClippingViewportAboveANodeLimitsItsHits) {
    // A second clip inside the list that shows only its upper half.
    Node* content = d.find("list/scroll/content");
    Node* inner = content->addChild("inner");
    inner->setPosition({0, 1, 0});
    inner->setSize({600, 100});
    inner->setClipsChildren(true);
    Node* button = inner->addChild("button");
    button->setSize({600, 300});
    int hits = 0;
    button->setTapHandler([&](Node*) { ++hits; });
    d.tapAt({0, 1});     // inside both
    d.tapAt({0, 1.4f});  // inside both, near the inner edge
    d.tapAt({0, 0.3f});  // in the list and the button, outside the inner clip: item1 takes it
    area()->setOffset(2.5f);
    d.tapAt({0, 3.3f});  // the button and its clip lie at 3.5 now: outside the list
    EXPECT_EQ(hits, 2);
    EXPECT_EQ(clicked(), (std::vector<std::string>{"item1"}));
}

TEST_F(ScrollTest, ScriptsDragAndTurnTheWheel) {
    std::istringstream script(
        "wheel list/scroll -2\n"
        "drag list/scroll 0 -0.5\n"
        "wheel list/scroll\n");
    std::ostringstream out, err;
    EXPECT_EQ(runScript(d, script, "s", XQ_BUILD_DIR, out, err), 1);
    EXPECT_EQ(err.str(), "s:3: wheel list/scroll: wheel needs PATH N\n");
    EXPECT_LT(area()->offset(), 2) << "wheeled to 2, then dragged back";
    EXPECT_GT(area()->offset(), 0);
    EXPECT_TRUE(clicked().empty());
}

TEST_F(ScrollTest, WhatLiesOutsideTheViewportIsNotDrawn) {
    // Offscreen at 540 x 960: 50 px a unit, the world origin at pixel (270, 480).
    auto r =
        std::make_unique<SdlRenderer>(d.engine(), SdlRendererOptions{.width = 540, .height = 960});
    SdlRenderer* renderer = r.get();
    d.engine().setRenderer(std::move(r));
    d.find(item(6))->setColour({1, 0, 0, 1});
    auto red = [&](Vec2 world) {
        int w = 0, h = 0;
        auto px = renderer->capture(d.engine(), &w, &h);
        int x = static_cast<int>(270 + world.x * 50), y = static_cast<int>(480 - world.y * 50);
        return (px.at(static_cast<size_t>(y) * w + x) & 0xffffff) == 0xff0000;
    };
    EXPECT_FALSE(red({0, -4.5f})) << "item6 lies below the viewport";
    area()->setOffset(5);
    EXPECT_TRUE(red({0, 0.5f}));
    EXPECT_FALSE(red({0, -4.5f}));
}

}  // namespace
}  // namespace xqtest
