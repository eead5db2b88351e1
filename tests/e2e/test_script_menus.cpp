// The built game binary against the real game server: a new player goes through the rooms, the
// categories, the level map (scrolled and kept), level 1 after the tools offer, the card and
// the leaderboard, by tests/data/scripts/menus_select.txt, leaving a screenshot of each; and
// the reward dialogs of a first launch, each claimed, by tests/data/scripts/rewards.txt.
#include <filesystem>

#include "tests/e2e/game_launch.h"

namespace xqtest {
using namespace xq;
namespace {

namespace fs = std::filesystem;

class ScriptedMenus : public GameLaunch {
protected:
    int xiangqi(const std::string& script, std::string& out) {
        return runGameBinary(url(server_), "", script, out);
    }
    ServerProcess server_{serverDir_.file("s.sqlite")};
};

TEST_F(ScriptedMenus, ANewPlayerGoesThroughTheSelectionTheCardAndTheLeaderboard) {
    const fs::path shots = fs::path(XQ_BUILD_DIR) / "screenshots";
    const char* names[] = {"menus_rooms",      "menus_categories",   "menus_category_locked",
                           "menus_map_start",  "menus_map_scrolled", "menus_map_kept",
                           "menus_map_tools",  "menus_card",         "menus_toplist",
                           "menus_toplist_end"};
    for (const char* n : names) fs::remove(shots / (std::string(n) + ".png"));
    std::string out;
    ASSERT_EQ(xiangqi("menus_select.txt", out), 0) << out;
    for (const char* n : names)
        EXPECT_TRUE(fs::is_regular_file(shots / (std::string(n) + ".png"))) << n;
}

TEST_F(ScriptedMenus, TheRewardDialogsOfAFirstLaunchAreEachClaimed) {
    std::string out;
    ASSERT_EQ(xiangqi("rewards.txt", out), 0) << out;
    // The next start registers the same player: the sign-in's 100 and the free beans at least
    // are on the server's record.
    launch(url(server_));
    ASSERT_TRUE(until([&] { return atHome(); }));
    EXPECT_GT(user()->entity.user.dou1, 2100);
}

}  // namespace
}  // namespace xqtest
