// A match in room 2 in the whole game against the real game server: the server charges the stake
// when the match begins, once, also for a match left by closing the app; a resignation asks
// first, costs the stake and leaves the table.
#include "table/panel_game.h"
#include "tests/e2e/game_launch.h"

namespace xqtest {
using namespace xq;
namespace {

class Match : public GameLaunch {
protected:
    ~Match() override { stopGame(); }  // before the server stops
    // A consented launch straight into a match in room 2, until the opponent is presented;
    // the balance the registration answered before the stake was charged.
    int startMatch(const ServerProcess& server) {
        launch(url(server), "1", {"--match", "2"});
        app().SetPrivacy();
        EXPECT_TRUE(until([&] { return d_->find("game/content") != nullptr; }));
        int start = user()->entity.user.dou1;
        EXPECT_TRUE(until([&] {
            return !d_->find("PanelReady") && !d_->find("redmove") && table() &&
                   !table()->isPlaying();
        }));
        return start;
    }
    PanelGame* table() {
        Node* g = d_->find("game");
        return g ? g->getBehaviour<PanelGame>() : nullptr;
    }
    int pending() { return user()->GetDou("dou1", false); }
    ServerProcess server_{serverDir_.file("s.sqlite")};
};

TEST_F(Match, ClosingTheAppMidMatchCostsTheStakeOnce) {
    const int start = startMatch(server_);
    ASSERT_TRUE(until([&] { return user()->entity.user.dou1 == start - 1000; }))
        << "charged on the server at the ready screen";
    EXPECT_EQ(pending(), 0) << "so no longer pending here";
    ASSERT_TRUE(d_->tap("game/content/board/1 7"));
    ASSERT_TRUE(d_->tap("game/content/board/4 7"));
    ASSERT_TRUE(until([&] { return !table()->isPlaying(); }));
    EXPECT_EQ(table()->model().stepRecords().size(), 2u);
    stopGame();

    launch(url(server_));
    ASSERT_TRUE(until([&] { return atHome(); }));
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(user()->entity.user.dou1, start - 1000);
    EXPECT_EQ(user()->entity.user.lose, 0) << "an abandoned match is no result";

    launch(url(server_));
    ASSERT_TRUE(until([&] { return atHome(); }));
    EXPECT_EQ(user()->entity.user.dou1, start - 1000) << "taken once";
}

TEST_F(Match, ResigningAsksFirstCostsTheStakeAndLeavesTheTable) {
    const int start = startMatch(server_);
    // The back key asks; "取消" plays on.
    d_->back();
    ASSERT_TRUE(until([&] { return d_->find("PanelBack") != nullptr; }));
    EXPECT_EQ(d_->find("PanelBack/content/info")->text()->value,
              "现在退出将判负，扣除1000金豆，\n确定要认输吗？");
    ASSERT_TRUE(d_->tap("PanelBack/content/cancel"));
    ASSERT_TRUE(until([&] { return d_->find("PanelBack") == nullptr; }));
    EXPECT_FALSE(table()->isDone());
    EXPECT_EQ(pending(), 0) << "the server charged the stake when the match began";

    // The "认输" button asks the same; "确定" loses.
    ASSERT_TRUE(d_->tap("game/content/buttons/defeat"));
    ASSERT_TRUE(until([&] { return d_->find("PanelBack") != nullptr; }));
    ASSERT_TRUE(d_->tap("PanelBack/content/sure"));
    ASSERT_TRUE(until([&] { return d_->find("PanelDone") != nullptr; }));
    EXPECT_EQ(table()->resultText(), "红方认输");
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(d_->find("PanelDone/Content/bg/num")->text()->value, "-1000");
    ASSERT_TRUE(until([&] { return user()->entity.user.lose == 1; })) << "the loss reported";
    EXPECT_EQ(user()->entity.user.dou1, start - 1000) << "the stake is lost";

    ASSERT_TRUE(d_->tap("PanelDone/Content/defeat/buttonClose"));
    ASSERT_TRUE(until([&] { return d_->find("PanelDone/pop")->activeSelf(); }));
    const int shown = std::stoi(d_->find("PanelDone/pop/content/num")->text()->value);
    EXPECT_EQ(user()->entity.user.dou1, start - 1000 + shown);
    ASSERT_TRUE(d_->tap("PanelDone/pop/close"));
    ASSERT_TRUE(until([&] { return d_->find("game/quit")->activeSelf(); }));
    EXPECT_EQ(d_->find("game/content/players/red/num")->text()->value,
              Exchange::GetDouSimple(start - 1000 + shown));

    // "quit" goes back to the room selection.
    ASSERT_TRUE(d_->tap("game/quit"));
    ASSERT_TRUE(until([&] { return d_->find("select") != nullptr; }));
    EXPECT_EQ(d_->find("game"), nullptr);
    EXPECT_EQ(pending(), 0);

    launch(url(server_));
    ASSERT_TRUE(until([&] { return atHome(); }));
    EXPECT_EQ(user()->entity.user.dou1, start - 1000 + shown) << "the server's balance";
    EXPECT_EQ(user()->entity.user.lose, 1);
}

}  // namespace
}  // namespace xqtest
