// The game in a real window on a private X display, clicked through SDL's event queue as a
// mouse would: each click lands where the button is drawn, a little off its middle, never on a
// node path. The tools offer's close, both switches of the settings drawer (each stored), a
// level of the map and a tool of the table each do what they show.
#include <SDL2/SDL.h>

#include "account/constant_value.h"
#include "engine/sdl_renderer.h"
#include "engine/sprite_book.h"
#include "tests/e2e/game_launch.h"
#include "tests/support/xvfb_display.h"

namespace xqtest {
using namespace xq;
namespace {

constexpr int W = 540, H = 960;

class WindowClicks : public GameLaunch {
protected:
    void SetUp() override {
        ASSERT_TRUE(XvfbDisplay::ensure()) << "no display and no Xvfb (scripts/install-deps)";
        quiet_ = std::make_unique<WindowSetup>();
        setup_ = [](Engine& e) {
            SdlRendererOptions w;
            w.window = true;
            w.width = W, w.height = H;
            e.setRenderer(std::make_unique<SdlRenderer>(e, w));
        };
        book_ = SpriteBook::load(std::filesystem::path(XQ_ASSETS_DIR) / "sprites");
    }
    void TearDown() override {
        stopGame();  // the window closes before the display may go
        quiet_.reset();
    }
    // Window pixel of a world point (W px for the 10.8 units across, origin at the centre).
    static SDL_Point px(Vec2 world) {
        const float perUnit = W / kViewWidth;
        return {static_cast<int>(W / 2 + world.x * perUnit),
                static_cast<int>(H / 2 - world.y * perUnit)};
    }
    // Where a node's own sprite is drawn: its size in the book (or the node's, when sliced)
    // scaled as the node is, around its position.
    Rect drawn(Node* n) {
        Vec2 size = n->size();
        if (n->sprite() && n->sprite()->mode == SpriteMode::Simple)
            if (const SpriteEntry* e = book_.find(n->sprite()->name))
                size = {static_cast<float>(e->w), static_cast<float>(e->h)};
        Vec2 s = n->worldScale();
        Vec3 p = n->worldPosition();
        float w = size.x / kPixelsPerUnit * std::abs(s.x),
              h = size.y / kPixelsPerUnit * std::abs(s.y);
        return {p.x - w / 2, p.y - h / 2, w, h};
    }
    // A left click on what is drawn for the node at path, a quarter of the way from its middle
    // towards its top right corner; then frames for the window to deliver it.
    bool click(const std::string& path) {
        Node* n = d_->find(path);
        if (!n || !n->activeInHierarchy()) {
            ADD_FAILURE() << "nothing drawn at " << path;
            return false;
        }
        Rect r = drawn(n);
        SDL_Point at = px({r.centre().x + r.w / 4, r.centre().y + r.h / 4});
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event ev{};
            ev.type = type;
            ev.button.button = SDL_BUTTON_LEFT;
            ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            ev.button.clicks = 1;
            ev.button.x = at.x, ev.button.y = at.y;
            SDL_PushEvent(&ev);
        }
        d_->frames(2);
        return true;
    }
    std::string sprite(const std::string& path) {
        Node* n = d_->find(path);
        return n && n->sprite() ? n->sprite()->name : "";
    }

    ServerProcess server_{serverDir_.file("s.sqlite")};
    std::unique_ptr<WindowSetup> quiet_;
    SpriteBook book_;
};

TEST_F(WindowClicks, TheOffersCloseTheDrawersSwitchesAMapLevelAndATableToolAnswerTheMouse) {
    using namespace std::chrono_literals;
    launch(url(server_));
    ASSERT_TRUE(rest("PanelPrivacy"));
    ASSERT_TRUE(click("PanelPrivacy/content/buttonSure"));
    ASSERT_TRUE(rest("PanelSign/Content/all"));
    ASSERT_TRUE(click("PanelSign/Content/close"));
    ASSERT_TRUE(gone("PanelSign"));

    // Both switches of the drawer turn their sound off, show it and keep it.
    ASSERT_TRUE(rest("home"));
    ASSERT_TRUE(click("home/down/menu"));
    ASSERT_TRUE(rest("home/down/menu/ban"));
    struct Switch {
        const char* node;
        const std::string& key;
        const char* off;
    } switches[] = {{"effect", ConstantValue::APP_EFFECT, "effect0"},
                    {"bg", ConstantValue::APP_BG, "bg0"}};
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.node);
        const std::string path = std::string("home/down/menu/ban/content/") + s.node;
        ASSERT_TRUE(click(path));
        EXPECT_EQ(sprite(path), s.off);
        EXPECT_EQ(store().getInt(s.key, 1), 0) << "stored";
    }
    EXPECT_EQ(app().effectSound, 0);
    EXPECT_EQ(app().bgSound, 0);
    ASSERT_TRUE(click("home/down/menu"));
    ASSERT_TRUE(gone("home/down/menu/ban"));

    // Level 1 of the map opens the tools offer; its close goes on to the table.
    ASSERT_TRUE(click("home/middle/can"));
    ASSERT_TRUE(rest("select2"));
    ASSERT_TRUE(click("select2/content/g1"));
    ASSERT_TRUE(rest("select3"));
    ASSERT_TRUE(click("select3/content/1"));
    ASSERT_TRUE(rest("PanelTools/Content")) << "the map level took the click";
    ASSERT_TRUE(click("PanelTools/Content/close"));
    ASSERT_TRUE(gone("PanelTools", 3s)) << "the offer's close took the click";
    ASSERT_TRUE(rest("game/content"));
    EXPECT_EQ(context().exchange.CanJuNum, 1);

    // 悔棋 before the first move says there is nothing to take back.
    ASSERT_TRUE(click("game/content/buttons/retry"));
    EXPECT_TRUE(until([&] { return app().ToastList.count("没有可悔的棋") == 1; }, 3s));
}

}  // namespace
}  // namespace xqtest
