// The end of a game at the table: the summary view, the buttons after the end and the results
// dialog of a match with its countdown.
#include <fstream>
#include <regex>

#include "account/constant_value.h"
#include "table/panel_done.h"
#include "tests/support/temp_dir.h"
#include "tests/table/table_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

class End : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        videoResult = "";  // the video stays open
        scriptVideos();
    }
    bool summaryShown() {
        return d->runUntil([&] { return d->find("game/content/players/bg")->activeSelf(); }, 3);
    }
    std::string text(const std::string& path) {
        Node* n = d->find(path);
        return n && n->text() ? n->text()->value : "?";
    }
};

TEST_F(End, AWonEndgameTurnsIntoTheSummaryWithTheNextLevelButton) {
    open(101);
    move(0, 5, 0, 0);
    ASSERT_TRUE(playToEnd());
    ASSERT_TRUE(summaryShown());
    const std::string title = text("game/content/players/bg/title");
    EXPECT_TRUE(std::regex_match(
        title, std::regex("对弈共1步，红方胜\n弈于\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}")))
        << title;
    EXPECT_EQ(d->find("game/rejoin")->sprite()->name, "res3_cj_w");
    for (const char* shown : {"game/rejoin", "game/quit", "game/buttonPan"})
        EXPECT_TRUE(d->find(shown)->activeSelf()) << shown;
    for (const char* hidden : {"game/content/buttons", "game/content/dead",
                               "game/content/players/red/c", "game/content/players/black/c"})
        EXPECT_FALSE(d->find(hidden)->activeSelf()) << hidden;
    // The board shrank, if at all, to fit above "rejoin".
    Node* board = d->find("game/content/board");
    EXPECT_LE(board->scale().x, 1.0f);
    EXPECT_GT(board->worldPosition().y - 4.5f * board->scale().y * 1.12f,
              d->find("game/rejoin/pos")->worldPosition().y);
}

// Level 25 leads to 26 on the next map page, level 100 is played again, a loss repeats.
TEST_F(End, RejoinChoosesTheNextLevel) {
    struct Case {
        int level;
        bool win;
        int next, map;
    };
    // After a win the map page is the next level's; a loss keeps the page as it was.
    const Case cases[] = {{25, true, 26, 2},
                          {50, true, 51, 3},
                          {100, true, 100, 4},
                          {7, true, 8, 1},
                          {7, false, 7, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + (c.win ? " won" : " lost"));
        open(c.win ? 101 : 112);
        ex().CanJuMap = 1;
        if (c.win) {
            move(0, 5, 0, 0);
        } else {
            game->user().SaveGameTool(ConstantValue::GAME_HINT, 1, ex().CanJuNum);
            ASSERT_TRUE(d->tap("game/content/buttons/hint"));
        }
        ASSERT_TRUE(playToEnd());
        ASSERT_TRUE(summaryShown());
        ex().CanJuNum = c.level;  // as if this level had been played
        ASSERT_TRUE(d->tap("game/rejoin"));
        d->frames(3);
        EXPECT_EQ(ex().CanJuNum, c.next);
        EXPECT_EQ(ex().CanJuMap, c.map);
        PanelGame* table = d->find("game")->getBehaviour<PanelGame>();
        ASSERT_NE(table, game);
        EXPECT_FALSE(table->isDone());
        EXPECT_EQ(table->model().pieceCount() > 0, true);
    }
}

// "rejoin" says what it does, and a won game never offers itself as a defeat: 下一关 after a
// won level, 重试 after a lost one, 再来一局 after a match won or lost.
TEST_F(End, RejoinLooksLikeWhatItDoes) {
    struct Case {
        int level;  // 0: a match
        bool win;
        const char* sprite;
    } cases[] = {{101, true, "res3_cj_w"},
                 {112, false, "res3_cj_r"},
                 {0, true, "res3_cj_l"},
                 {0, false, "res3_cj_l"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + (c.win ? " won" : " lost"));
        open(c.level);
        if (c.level == 0) {
            c.win ? game->onWin("红方胜") : game->onDefeat("红方认输");
            ASSERT_TRUE(d->runUntil([&] { return d->find("PanelDone") != nullptr; }, 2));
            d->find("PanelDone")->getBehaviour<PanelDone>()->onButtonClose(nullptr);
        } else if (c.win) {
            move(0, 5, 0, 0);
        } else {
            game->user().SaveGameTool(ConstantValue::GAME_HINT, 1, ex().CanJuNum);
            ASSERT_TRUE(d->tap("game/content/buttons/hint"));
        }
        if (c.level != 0) ASSERT_TRUE(playToEnd());
        ASSERT_TRUE(summaryShown());
        EXPECT_EQ(d->find("game/rejoin")->sprite()->name, c.sprite);
    }
}

// A resignation decides the game at once: in the pause before the end is shown no piece can be
// picked up or moved, and the decided game is a loss.
TEST_F(End, NothingMovesAfterAResignation) {
    open(103);
    game->onDefeat("红方认输");
    EXPECT_TRUE(game->isPlaying());
    EXPECT_EQ(game->model().winner(), XQ::Player::BLACK);
    ASSERT_TRUE(d->tap(sq(0, 5)));
    EXPECT_EQ(game->current_chess(), nullptr);
    ASSERT_TRUE(d->runUntil([&] { return game->isDone(); }, 2));
    EXPECT_TRUE(game->model().stepRecords().empty());
    EXPECT_EQ(game->resultText(), "红方认输");
}

// Untouched, the results dialog starts the video by itself after its countdown.
TEST_F(End, TheResultsDialogCountsDownToTheVideo) {
    struct Case {
        bool win;
        const char* shown;
        const char* amount;
    };
    const Case cases[] = {{false, "defeat", "-500"}, {true, "win", "500"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        videos = 0;
        open(0);
        ex().Num = 500;
        game->user().SaveDou(-500, "dou1", false);
        c.win ? game->onWin("红方胜") : game->onDefeat("红方认输");
        ASSERT_TRUE(d->runUntil([&] { return d->find("PanelDone") != nullptr; }, 2));
        d->frames(1);
        EXPECT_TRUE(d->find("PanelDone/Content/" + std::string(c.shown))->activeSelf());
        EXPECT_EQ(text("PanelDone/Content/bg/num"), c.amount);
        EXPECT_EQ(game->user().GetDou("dou1", false), 0) << "the stake is no longer pending";
        d->advance(4);
        EXPECT_EQ(d->find("PanelDone/Content/timeleft")->sprite()->name, "_5");
        d->advance(3.9);
        EXPECT_EQ(videos, 0);
        d->advance(0.4);
        EXPECT_EQ(videos, 1);
        EXPECT_FALSE(d->find("PanelDone/Content/timeleft")->activeSelf());
    }
}

// Without a server the results dialog is no trap: the back key claims, the claim that gets no
// answer says so, and the back key then leaves to the summary with the result kept.
TEST_F(End, TheBackKeyLeavesTheResultsDialogWhenTheServerIsAway) {
    open(0);
    ex().Num = 500;
    game->onDefeat("红方认输");
    ASSERT_TRUE(d->runUntil([&] { return d->find("PanelDone") != nullptr; }, 2));
    d->frames(1);
    // The back key as the focus routes it (this table has no key monitor).
    auto back = [&] { d->find("PanelDone")->getBehaviour<PanelDone>()->onKeyCodeBack(); };
    back();
    ASSERT_TRUE(d->runUntil([&] { return d->find("PanelDone/Content/net") != nullptr; }, 5));
    d->frames(1);
    EXPECT_TRUE(d->find("PanelDone/Content/net")->activeInHierarchy());
    EXPECT_EQ(text("PanelDone/Content/net/info"), "请检查网络");
    EXPECT_EQ(game->user().pendingResults(), 2u);
    back();
    EXPECT_TRUE(summaryShown());
    EXPECT_EQ(d->find("PanelDone"), nullptr);
    EXPECT_EQ(game->user().pendingResults(), 2u) << "kept for later";
}

// The free-beans dialog of the menus, as the table sees it: a panel opened by its name.
class FreeBeans : public PanelBase {};

// A lost match with fewer beans than the stake: "rejoin" offers free beans instead of a new
// match, when the dialog is there; without it the table stays and says why in the log.
TEST_F(End, RejoinWithoutTheStakeOpensTheFreeBeansDialogByName) {
    // A stand-in under a name of its own: the game's real "PanelFree" belongs to the menus.
    TempDir templates{"xq-free-beans"};
    std::ofstream(templates.file("TestFreeBeans.json"))
        << R"({"name": "PanelFree", "behaviours": [{"type": "TestFreeBeans"}]})";
    int said = 0;  // error lines naming the dialog
    setLogSink([&](LogLevel level, const std::string& line) {
        said += level == LogLevel::Error && line.find("TestFreeBeans") != std::string::npos;
    });
    for (bool registered : {false, true}) {
        SCOPED_TRACE(registered ? "registered" : "not registered");
        said = 0;
        beforeScene = [&](Engine& e) {
            if (!registered) return;
            e.behaviours().add<FreeBeans>("TestFreeBeans");
            e.templates().addDir(templates.path());
        };
        open(0);
        game->PanelFreeInstantiate = "TestFreeBeans";
        ex().Num = 500;
        game->user().entity.user.dou1 = 300;
        game->onDefeat("红方认输");
        ASSERT_TRUE(d->runUntil([&] { return d->find("PanelDone") != nullptr; }, 2));
        d->find("PanelDone")->getBehaviour<PanelDone>()->onButtonClose(nullptr);
        ASSERT_TRUE(summaryShown());
        ASSERT_TRUE(d->tap("game/rejoin"));
        d->frames(3);
        EXPECT_EQ(d->find("game")->getBehaviour<PanelGame>(), game) << "the table stays";
        EXPECT_EQ(d->find("PanelReady"), nullptr) << "no new match";
        Node* free = d->find("PanelFree");
        if (!registered) {
            EXPECT_EQ(free, nullptr);
            EXPECT_EQ(said, 1);
            continue;
        }
        ASSERT_NE(free, nullptr);
        EXPECT_EQ(said, 0);
        // Beans granted meanwhile show on the banner once the dialog closes.
        game->user().entity.user.dou1 = 2300;
        free->getBehaviour<PanelBase>()->SetDestroy();
        d->frames(2);
        EXPECT_EQ(d->find("PanelFree"), nullptr);
        EXPECT_EQ(text("game/content/players/red/num"), Exchange::GetDouSimple(2300));
    }
}

}  // namespace
}  // namespace xqtest
