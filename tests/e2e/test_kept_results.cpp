// Results of play against a server that goes away: the game keeps them in its store, the
// player is never held in a dialog, and the server takes each result once when it is back.
#include <optional>

#include "table/panel_game.h"
#include "tests/e2e/game_launch.h"

namespace xqtest {
using namespace xq;
namespace {

class KeptResults : public GameLaunch {
protected:
    ~KeptResults() override { stopGame(); }  // before the server stops
    PanelGame* table() {
        Node* g = d_->find("game");
        return g ? g->getBehaviour<PanelGame>() : nullptr;
    }
    bool shown(const char* path) {
        Node* n = d_->find(path);
        return n && n->activeInHierarchy();
    }
    std::string db_ = serverDir_.file("s.sqlite");
};

TEST_F(KeptResults, AMatchReportedWhileTheServerIsAwayReachesItOnceAtTheNextLaunch) {
    std::optional<ServerProcess> server(std::in_place, db_);
    const int port = server->port();
    launch(url(*server), "1", {"--match", "2"});
    app().SetPrivacy();
    ASSERT_TRUE(until([&] { return d_->find("game/content") != nullptr; }));
    const int start = user()->entity.user.dou1;
    ASSERT_TRUE(until([&] {
        return !d_->find("PanelReady") && !d_->find("redmove") && table() && !table()->isPlaying();
    }));

    // The server goes before the results dialog reports.
    server.reset();
    ASSERT_TRUE(d_->tap("game/content/buttons/defeat"));
    ASSERT_TRUE(until([&] { return d_->find("PanelBack") != nullptr; }));
    ASSERT_TRUE(d_->tap("PanelBack/content/sure"));
    ASSERT_TRUE(until([&] { return d_->find("PanelDone") != nullptr; }));
    ASSERT_TRUE(d_->tap("PanelDone/Content/defeat/buttonClose"));
    const char* notice = "PanelDone/Content/net";
    ASSERT_TRUE(until([&] { return shown(notice); }));
    EXPECT_EQ(d_->find("PanelDone/Content/net/info")->text()->value, "请检查网络");
    EXPECT_FALSE(shown("PanelDone/pop"));
    EXPECT_FALSE(shown("PanelDone/Content/defeat/buttonClose")) << "the claim is made";
    EXPECT_EQ(user()->pendingResults(), 2u) << "the result and its payout";
    EXPECT_EQ(user()->GetDou("dou1", false), 0) << "the result stands in for the stake";

    // A retry that finds no one says so again; the way out leaves the dialog.
    ASSERT_TRUE(d_->tap("PanelDone/Content/net/retry"));
    ASSERT_TRUE(until([&] { return shown(notice); }));
    ASSERT_TRUE(d_->tap("PanelDone/Content/net/quit"));
    ASSERT_TRUE(until([&] { return d_->find("PanelDone") == nullptr && shown("game/quit"); }));
    EXPECT_EQ(user()->pendingResults(), 2u);
    stopGame();

    // Back on its port; the next launch delivers both, once.
    server.emplace(db_, std::vector<std::string>{"--port", std::to_string(port)});
    launch(url(*server));
    ASSERT_TRUE(until([&] { return atHome(); }));
    // The stake lost, and paid back as the dialog promised. A read answered before the last
    // result is followed by another, so the record comes to rest on the server's.
    ASSERT_TRUE(until([&] {
        return user()->pendingResults() == 0 && user()->entity.user.lose == 1 &&
               user()->entity.user.dou1 == start;
    })) << user()->entity.user.dou1
        << " beans, " << user()->entity.user.lose << " lost";
    d_->frames(1);
    EXPECT_EQ(d_->find("home/top/dou1/num")->text()->value, Exchange::GetDouSimple(start));

    launch(url(*server));
    ASSERT_TRUE(until([&] { return atHome() && user()->pendingRequests() == 0; }));
    EXPECT_EQ(user()->entity.user.lose, 1) << "taken once";
    EXPECT_EQ(user()->entity.user.dou1, start);
    stopGame();
    EXPECT_EQ(runAudit(db_).status, 0) << runAudit(db_).report;
}

}  // namespace
}  // namespace xqtest
