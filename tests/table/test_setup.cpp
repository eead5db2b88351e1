/*
 * Checks the table as opening a level leaves it, before any move is made. Each test opens a level
 * number through the fixture and compares the piece views on the board with the model's grid and
 * the scene's nodes. Level 0 is a match and gives the 32-piece opening, while the other numbers
 * load a level file. A file that cannot be used must leave no pieces, a finished game, a toast and
 * one logged error.
 */
#include "tests/table/table_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

using XQ::ChessName;
using XQ::Player;

class Setup : public TableTest {
protected:
    // A square without a view counts as nothing, so the result is 0 for a table that was never
    // built as well as for one holding only blanks.
    int pieces() {
        int n = 0;
        for (int x = 0; x < XQ::maxX; ++x)
            for (int y = 0; y < XQ::maxY; ++y) n += at(x, y) && !at(x, y)->isBlank();
        return n;
    }
    // Needs a view on every square, blanks included, so it suits only a level that loaded. The
    // null check is an assert because the lines after it use the view; it leaves this helper, not
    // the calling test.
    void expectGridConsistent() {
        for (int x = 0; x < XQ::maxX; ++x)
            for (int y = 0; y < XQ::maxY; ++y) {
                Chess* c = at(x, y);
                ASSERT_NE(c, nullptr) << x << " " << y;
                EXPECT_EQ(c->name(), game->model().at({x, y}).name);
                EXPECT_EQ(c->color(), game->model().at({x, y}).color);
                EXPECT_EQ(c->node()->name(), std::to_string(x) + " " + std::to_string(y));
                EXPECT_EQ(c->node()->parent(), d->find("game/content/board"));
            }
    }
};

TEST_F(Setup, MatchBuildsTheStandardOpening) {
    open(0);
    EXPECT_EQ(pieces(), 32);
    expectGridConsistent();
    Chess* general = at(4, 9);
    EXPECT_EQ(general->name(), ChessName::JIANG);
    EXPECT_EQ(general->color(), Player::RED);
    EXPECT_EQ(at(1, 2)->name(), ChessName::PAO);
    EXPECT_EQ(at(1, 2)->color(), Player::BLACK);
    EXPECT_EQ(at(6, 6)->name(), ChessName::BING);
    EXPECT_EQ(at(8, 9)->name(), ChessName::CHE);
    // Geometry: red's back rank at the bottom edge of the board, pieces at 1.45.
    Node* g = general->node();
    // Rows run downwards from 5.04 in steps of 1.12, so row 9 lies at 5.04 - 10.08 = -5.04; file
    // 4, the middle one of nine, lies at x 0.
    EXPECT_FLOAT_EQ(g->position().x, 0.0f);
    EXPECT_FLOAT_EQ(g->position().y, 5.04f - 1.12f * 9);
    EXPECT_FLOAT_EQ(g->scale().x, 1.45f);
    EXPECT_EQ(g->find("word")->sprite()->name, "chess_jiang_red");
    EXPECT_EQ(game->model().player(), Player::RED);
    EXPECT_FALSE(game->isPlaying());
    EXPECT_TRUE(d->find("game/content/players/red/c")->activeSelf());
    EXPECT_FALSE(d->find("game/content/players/black/c")->activeSelf());
    EXPECT_EQ(d->find("game/content/players/difen")->text()->value, "底分500");
}

TEST_F(Setup, LevelFileReadsNamesAndColoursInAnyCase) {
    open(108);  // "Jiang", "JIANG", "B", and a pos "809" with a character too many
    EXPECT_EQ(pieces(), 3);
    expectGridConsistent();
    EXPECT_EQ(at(4, 9)->color(), Player::RED);
    EXPECT_EQ(at(4, 9)->name(), ChessName::JIANG);
    EXPECT_EQ(at(4, 0)->color(), Player::BLACK);
    // The pos "809" is read by its first two characters: file 8, row 0.
    EXPECT_EQ(at(8, 0)->name(), ChessName::CHE);

    open(110);  // only the exact "r" is red
    EXPECT_EQ(at(0, 0)->color(), Player::BLACK);
}

TEST_F(Setup, EndgameBannersShowTheMasterAndTheLevelTitle) {
    open(101);
    Node* black = d->find("game/content/players/black");
    EXPECT_TRUE(black->activeSelf());
    EXPECT_EQ(black->sprite()->name, "head20");
    EXPECT_EQ(black->find("title")->sprite()->name, "rank7");
    EXPECT_EQ(black->find("name")->text()->value, "世外高人");
    // 101 lies past the fourth group's 25 levels: the shipped files stop at 100.
    EXPECT_EQ(d->find("game/content/players/difen")->text()->value.rfind("金戈铁马\n第", 0), 0u);
}

TEST_F(Setup, EditorFlagLoadsTheTestLevelForEveryEndgame) {
    editor = true;
    open(7);  // the shipped canju0: two chariots and a soldier against a bare general
    EXPECT_EQ(pieces(), 5);
    EXPECT_EQ(at(0, 1)->name(), ChessName::CHE);
    EXPECT_EQ(at(1, 9)->name(), ChessName::BING);
    open(0);  // a match ignores the flag
    EXPECT_EQ(pieces(), 32);
}

TEST_F(Setup, BrokenOrMissingLevelLeavesAnEmptyFrozenTableWithAToast) {
    struct Case {
        int level;
        const char* why;
    } cases[] = {{120, "not valid JSON"},
                 {121, "unknown piece \"king\""},
                 {122, "does not start with two digits"},
                 {123, "off the board"},
                 {124, "twice"},
                 {125, "no \"state\""},
                 {150, "no such resource"}};
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        setLogSink([&](LogLevel l, const std::string& s) {
            // Only errors are kept, so a message logged at another level does not upset the count
            // of one below.
            if (l == LogLevel::Error) errors.push_back(s);
        });
        open(c.level);
        SCOPED_TRACE(c.level);
        EXPECT_EQ(pieces(), 0);
        EXPECT_EQ(at(0, 0), nullptr);  // no blanks either: nothing half-built
        EXPECT_TRUE(game->isDone());
        EXPECT_EQ(toastText(), "关卡数据损坏");
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
        EXPECT_NE(errors[0].find("canju" + std::to_string(c.level)), std::string::npos)
            << errors[0];
        EXPECT_NE(errors[0].find(c.why), std::string::npos) << errors[0];
        setLogSink({});
    }
}

}  // namespace
}  // namespace xqtest
