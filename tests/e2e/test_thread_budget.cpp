// The threads the game holds at once stay within the pool a web build makes before it starts
// (engine/thread_budget.h): a browser starts a thread beyond the pool only between frames. The
// busiest stretches are played against the real server: a first launch (consent, the
// registration and the reads of home), the leaderboard (the avatars' downloads and decodes)
// and a move on level 1 (the tactics, then the computer's search).
#include "engine/thread_budget.h"
#include "tests/e2e/game_launch.h"

namespace xqtest {
using namespace xq;
namespace {

class ThreadBudget : public GameLaunch {
protected:
    // The peak of this launch: every service's own, as if they all came at once.
    int peak() {
        return d_->engine().workers().peakThreads() + user()->peakRequestThreads() +
               d_->engine().remoteImages().peakThreads();
    }
    ServerProcess server_{serverDir_.file("s.sqlite")};
};

TEST_F(ThreadBudget, APlayersBusiestStretchesFitThePool) {
    // The decoders and one page of the web view are always counted in full.
    constexpr int kFixed = kDecodeThreads + 1;
    launch(url(server_));
    ASSERT_TRUE(until([&] { return d_->find("PanelPrivacy") != nullptr; }));
    ASSERT_TRUE(d_->tap("PanelPrivacy/content/buttonSure"));
    ASSERT_TRUE(until([&] { return atHome() && user()->pendingRequests() == 0; }));
    d_->engine().loadScene("toplist");
    ASSERT_TRUE(until([&] {
        return d_->find("toplist") && d_->engine().remoteImages().pending() == 0 &&
               user()->pendingRequests() == 0;
    }));
    const int menus = peak();
    EXPECT_GT(menus, 0);

    launch(url(server_), "1", {"--level", "1"});
    auto shown = [&](const char* path) {
        Node* n = d_->find(path);
        return n && n->activeInHierarchy();
    };
    ASSERT_TRUE(until([&] { return shown("game/content/board/4 5"); }));
    ASSERT_TRUE(d_->tap("game/content/board/4 5"));
    ASSERT_TRUE(d_->tap("game/content/board/4 6"));
    // The move's tactics, then the computer's reply, each on a worker.
    ASSERT_TRUE(until([&] { return d_->engine().workers().peakThreads() > 0; }));
    ASSERT_TRUE(until([&] { return d_->engine().workers().busy() == 0; }));
    const int table = peak();

    RecordProperty("menus", menus);
    RecordProperty("table", table);
    EXPECT_LE(std::max(menus, table) + kFixed, kThreadPoolSize)
        << "menus " << menus << ", table " << table << " threads at their peak";
}

}  // namespace
}  // namespace xqtest
