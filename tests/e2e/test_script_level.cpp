// The built game binary against the real game server: a first launch gives consent, then
// `xiangqi --level 1 --script` plays the first level to the win, and the server keeps it.
#include "tests/e2e/game_launch.h"

namespace xqtest {
using namespace xq;
namespace {

class ScriptedLevel : public GameLaunch {
protected:
    ~ScriptedLevel() override { stopGame(); }
    int xiangqi(const std::string& args, const std::string& script, std::string& out) {
        return runGameBinary(url(server_), args, script, out);
    }
    ServerProcess server_{serverDir_.file("s.sqlite")};
};

TEST_F(ScriptedLevel, LevelOneWonByTheScriptRaisesTheUnlockedLevel) {
    std::string out;
    ASSERT_EQ(xiangqi("", "first_start.txt", out), 0) << out;
    out.clear();
    ASSERT_EQ(xiangqi("--level 1", "level1_win.txt", out), 0) << out;

    // The next start registers the same player, whom the server now lets into level 2.
    launch(url(server_));
    ASSERT_TRUE(until([&] { return atHome(); }));
    EXPECT_EQ(user()->entity.user.canju, 2);
}

}  // namespace
}  // namespace xqtest
