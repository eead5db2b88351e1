// The selection screens, the leaderboard and the card drawn offscreen for a player well into
// the game, saved under the build folder and checked for unknown sprites.
#include <filesystem>

#include "engine/sdl_renderer.h"
#include "menus/panel_info.h"
#include "tests/menus/menus_fixture.h"

namespace xqtest {
namespace {

namespace fs = std::filesystem;

// Adds an offscreen renderer and a filled player record to the menus app. Tests open a scene and
// call shot, which saves the picture and fails if any sprite was missing.
class RenderMenus : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        // Can only follow the base SetUp, which creates the driver. The engine owns the renderer,
        // so the raw pointer is good while d lives.
        auto r = std::make_unique<SdlRenderer>(d->engine());
        renderer = r.get();
        d->engine().setRenderer(std::move(r));
        me().nickname = "棋手甲";
        me().id = "100042";
        me().headimgurl = "5";
        me().dou1 = 8300000;
        me().win = 9;
        me().draw = 2;
        me().lose = 4;
        me().canju = 26;
    }
    void shot(const std::string& name) {
        // Half a second passes first, so a dialog just opened has time to settle.
        d->advance(0.5);
        ASSERT_TRUE(d->screenshot(dir / name)) << name;
        EXPECT_EQ(renderer->placeholderCount(), 0u) << name;
    }
    fs::path dir = fs::path(XQ_BUILD_DIR) / "screenshots";
    SdlRenderer* renderer = nullptr;
};

TEST_F(RenderMenus, TheRoomsAndTheRoomFourNotice) {
    open("select");
    shot("menus_render_rooms.png");
    ASSERT_TRUE(d->tap("select/content/g4"));
    shot("menus_render_room4.png");
    // The 9 comes from the wins set in SetUp, one short of the 10 that room 4 needs.
    EXPECT_EQ(text("PanelWinNum/content/info"), "当前胜利9次，需达到10次，才可准入");
}

TEST_F(RenderMenus, TheCategoriesAndTheSecondPageOfTheMap) {
    open("select2");
    shot("menus_render_categories.png");
    // The record's canju of 26 lies just past the first 25, hence the second page.
    ASSERT_TRUE(d->tap("select2/g0"));
    d->frames(2);
    ASSERT_EQ(scene(), "select3");
    shot("menus_render_map_page2.png");
}

TEST_F(RenderMenus, TheLeaderboardAndTheCard) {
    open("toplist");
    shot("menus_render_toplist.png");
    ASSERT_TRUE(openPanel<PanelInfo>(d->engine(), "PanelInfo"));
    shot("menus_render_card.png");
}

}  // namespace
}  // namespace xqtest
