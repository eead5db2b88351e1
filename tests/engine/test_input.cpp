#include <gtest/gtest.h>

#include "engine/driver.h"
#include "tests/engine/engine_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

class InputTest : public ::testing::Test {
protected:
    Driver d{xqtest::testOptions()};
    std::vector<std::string> hits;
    Node* button(const std::string& name, Vec3 pos, std::string layer = "default") {
        Node* n = d.engine().root()->addChild(name);
        n->setPosition(pos);
        n->setSize({200, 200});
        n->setLayer(std::move(layer));
        n->setTapHandler([this](Node* t) { hits.push_back(t->name()); });
        return n;
    }
};

TEST_F(InputTest, TopmostHandlerWins) {
    button("low", {0, 0, 0});
    button("nearer", {0, 0, -1});
    button("other", {5, 5, 0});
    d.tapAt({0.1f, 0.1f});
    button("ui", {0, 0, 0}, "ui");
    d.tapAt({0.1f, 0.1f});
    d.tapAt({5, 5});
    EXPECT_EQ(hits, (std::vector<std::string>{"nearer", "ui", "other"}));
}

TEST_F(InputTest, BlockerSwallowsTapsBehindIt) {
    button("behind", {0, 0, 0});
    Node* mask = d.engine().root()->addChild("mask");
    mask->setSize({1080, 1920});
    mask->setBlocksInput(true);
    mask->setLayer("l1");
    EXPECT_EQ(d.tapAt({0, 0}).get(), mask);
    mask->setActive(false);
    d.tapAt({0, 0});
    EXPECT_EQ(hits, (std::vector<std::string>{"behind"}));
}

TEST_F(InputTest, ScreenWideItemGetsOnlyTapsNothingElseTook) {
    button("btn", {0, 0, 0});
    Node* screen = button("screen", {0, 0, 0}, "top");
    screen->setScreenWide(true);
    d.tapAt({0, 0});
    d.tapAt({3, -7});
    EXPECT_EQ(hits, (std::vector<std::string>{"btn", "screen"}));
}

TEST_F(InputTest, KeysAreDownForOneFrameAndAppEventsReachBehaviours) {
    struct Watch : Behaviour {
        int backFrames = 0, aFrames = 0;
        std::vector<AppEvent> events;
        void update(double) override {
            backFrames += engine()->input().pressed(Key::Back);
            aFrames += engine()->input().pressed(Key::A);
        }
        void onAppEvent(AppEvent e) override { events.push_back(e); }
    };
    auto* w = d.engine().root()->addChild("w")->addBehaviour<Watch>();
    d.frames(1);
    d.back();
    d.press(Key::A);
    d.frames(3);
    EXPECT_EQ(w->backFrames, 1);
    EXPECT_EQ(w->aFrames, 1);
    d.appEvent(AppEvent::Background);
    d.appEvent(AppEvent::Foreground);
    EXPECT_FALSE(d.engine().quitRequested());
    d.appEvent(AppEvent::Quit);
    EXPECT_EQ(w->events,
              (std::vector<AppEvent>{AppEvent::Background, AppEvent::Foreground, AppEvent::Quit}));
    EXPECT_TRUE(d.engine().quitRequested());
    EXPECT_EQ(keyFromSdl(27), Key::Back);  // Escape
    EXPECT_EQ(keyFromSdl(8), Key::Back);   // Backspace
    EXPECT_EQ(keyFromSdl('a'), Key::A);
    EXPECT_EQ(keyFromSdl('b'), Key::Other);
}

}  // namespace
}  // namespace xqtest
