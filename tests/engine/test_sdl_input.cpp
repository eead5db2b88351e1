// The window's input: SDL mouse, wheel, finger and quit events pushed into a real window reach
// the engine's pointer rules and the quit event. On the display in DISPLAY, else on a private
// Xvfb.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/driver.h"
#include "engine/scroll_area.h"
#include "engine/sdl_renderer.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/xvfb_display.h"

namespace xqtest {
using namespace xq;
namespace {

// The helpers only put events in SDL's queue. Nothing reaches the engine until a frame runs, so a
// test pushes a whole gesture, runs one frame and then looks at the list.
class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(XvfbDisplay::ensure()) << "no display and no Xvfb (scripts/install-deps)";
        quiet = std::make_unique<WindowSetup>();
        d = std::make_unique<Driver>(xqtest::testOptions([](Engine& e) {
            SdlRendererOptions w;
            w.window = true;
            w.width = 540, w.height = 960;
            e.setRenderer(std::make_unique<SdlRenderer>(e, w));
            e.scenes().add("list", "engine_scroll");
        }));
        ASSERT_TRUE(d->loadScene("list"));
        while (SDL_PollEvent(nullptr)) d->frames(1);  // the window's own start-up events
    }
    ScrollArea* area() { return d->find("list/scroll")->getBehaviour<ScrollArea>(); }
    const std::vector<std::string>& clicked() {
        return d->find("list")->getBehaviour<Clicker>()->clicked;
    }
    // Window pixel of a world point (540 px for 10.8 units: 50 px a unit, origin at 270, 480).
    static SDL_Point px(Vec2 world) {
        // SDL's y grows downwards, so world y is subtracted: (0, 0.5) becomes pixel (270, 455).
        return {static_cast<int>(270 + world.x * 50), static_cast<int>(480 - world.y * 50)};
    }
    static void button(Uint32 type, Vec2 at) {
        SDL_Event ev{};
        ev.type = type;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        ev.button.x = px(at).x, ev.button.y = px(at).y;
        SDL_PushEvent(&ev);
    }
    static void motion(Vec2 at, bool held) {
        SDL_Event ev{};
        ev.type = SDL_MOUSEMOTION;
        // The state is a mask of held buttons, which is what tells a drag from hovering.
        ev.motion.state = held ? SDL_BUTTON_LMASK : 0;
        ev.motion.x = px(at).x, ev.motion.y = px(at).y;
        SDL_PushEvent(&ev);
    }
    static void finger(Uint32 type, SDL_FingerID id, Vec2 at) {
        SDL_Event ev{};
        ev.type = type;
        ev.tfinger.fingerId = id;
        // SDL gives finger positions as fractions of the window, unlike the mouse's pixels: (0,
        // 0.5) is 270/540 = 0.5 across and 455/960, about 0.47, down.
        ev.tfinger.x = px(at).x / 540.0f, ev.tfinger.y = px(at).y / 960.0f;
        SDL_PushEvent(&ev);
    }
    std::unique_ptr<WindowSetup> quiet;  // outlives the window
    // Members are destroyed in reverse order, so the driver, whose engine owns the window's
    // renderer, goes before quiet.
    std::unique_ptr<Driver> d;
};

TEST_F(SdlInputTest, AMouseDragScrollsAndAClickTaps) {
    button(SDL_MOUSEBUTTONDOWN, {0, 0});
    for (int i = 1; i <= 4; ++i) motion({0, 0.5f * i}, true);
    button(SDL_MOUSEBUTTONUP, {0, 2});
    d->frames(1);
    // The drag covers 2 units, but the list may coast on after the release, so 2 is a lower bound.
    EXPECT_GE(area()->offset(), 2);
    EXPECT_TRUE(clicked().empty());

    // Puts item1 back under y 0.5. It must also end any coasting, since a tap on a moving list
    // only catches it.
    area()->setOffset(0);
    motion({0, 1}, false);  // hovering moves nothing
    button(SDL_MOUSEBUTTONDOWN, {0, 0.5f});
    button(SDL_MOUSEBUTTONUP, {0, 0.5f});
    d->frames(1);
    EXPECT_EQ(area()->offset(), 0);
    EXPECT_EQ(clicked(), (std::vector<std::string>{"item1"}));
}

TEST_F(SdlInputTest, TheWheelScrollsWhereThePointerIs) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEWHEEL;
    ev.wheel.y = -2;
    // No motion event comes first in this test, so the wheel event itself carries the pointer's
    // position, here the middle of the viewport.
    ev.wheel.mouseX = px({0, 0}).x, ev.wheel.mouseY = px({0, 0}).y;
    SDL_PushEvent(&ev);
    d->frames(1);
    EXPECT_FLOAT_EQ(area()->offset(), 2);
}

// The second finger lands on item3 and lifts before the first. If it were followed, item3 would be
// clicked or the first finger's press on item1 lost.
TEST_F(SdlInputTest, TheFirstFingerDrivesThePointer) {
    finger(SDL_FINGERDOWN, 7, {0, 0.5f});
    finger(SDL_FINGERDOWN, 8, {0, -1.5f});  // a second finger is ignored
    finger(SDL_FINGERUP, 8, {0, -1.5f});
    finger(SDL_FINGERUP, 7, {0, 0.5f});
    d->frames(1);
    EXPECT_EQ(clicked(), (std::vector<std::string>{"item1"}));
}

TEST_F(SdlInputTest, ClosingTheWindowDeliversTheQuitEvent) {
    SDL_Event ev{};
    ev.type = SDL_QUIT;
    SDL_PushEvent(&ev);
    d->frames(1);
    EXPECT_TRUE(d->engine().quitDelivered());
}

TEST_F(SdlInputTest, TheWindowDrawsOnlyWhatIsInsideTheViewport) {
    // The cast holds because SetUp installed an SdlRenderer.
    auto& r = static_cast<SdlRenderer&>(d->engine().renderer());
    d->find("list/scroll/content/item6")->setColour({1, 0, 0, 1});
    auto red = [&](Vec2 world) {
        int w = 0, h = 0;
        auto pixels = r.capture(d->engine(), &w, &h);
        SDL_Point p = px(world);
        // Pixels are stored row by row: (0, -4.5) is pixel (270, 705), at index 705 * 540 + 270 =
        // 380970. The mask drops the top byte, so only the colour is compared.
        return (pixels.at(static_cast<size_t>(p.y) * w + p.x) & 0xffffff) == 0xff0000;
    };
    EXPECT_FALSE(red({0, -4.5f})) << "item6 lies below the viewport";
    // Scrolling by 5 lifts item6 from y -4.5 to 0.5, inside the viewport, so the first check
    // failed to find red because of the clip and not the colour.
    area()->setOffset(5);
    EXPECT_TRUE(red({0, 0.5f}));
}

}  // namespace
}  // namespace xqtest
