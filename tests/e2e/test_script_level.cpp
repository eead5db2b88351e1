// The built game binary against the real game server: a first launch gives consent, then
// `xiangqi --level 1 --script` plays the first level to the win, and the server keeps it.
#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "tests/e2e/game_launch.h"

namespace xqtest {
using namespace xq;
namespace {

class ScriptedLevel : public GameLaunch {
protected:
    ~ScriptedLevel() override { stopGame(); }
    // Runs build/xiangqi headless with a script of tests/data/scripts on the test's user data
    // folder, stderr folded into the output; the exit code.
    int xiangqi(const std::string& args, const std::string& script, std::string& out) {
        std::string cmd = "cd '" + config_.path() + "' && SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME='" +
                          config_.path() + "' XIANGQI_DATA_DIR='" + data_.path() +
                          "' XIANGQI_SERVER_URL='" + url(server_) + "' '" + XQ_BUILD_DIR +
                          "/xiangqi' --headless " + args + " --script '" + XQ_TEST_DATA_DIR +
                          "/scripts/" + script + "' 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return -1;
        std::array<char, 4096> buf;
        while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
        int status = pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    TempDir config_{"xq-config"};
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
