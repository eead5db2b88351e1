// The game record in Chinese notation: worked out from the model's history, and shown in the
// table's summary when the game ends.
#include <gtest/gtest.h>

#include "table/game_record.h"
#include "tests/table/table_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

using M = XQ::BoardCoordMove;

// 炮二平五 马8进7 马二进三 马2进3 车一平二, from the opening (BoardType 2: red on ranks 5..9,
// red's right-hand file x 0).
const std::vector<M> kShortGame = {
    {{1, 7}, {4, 7}}, {{1, 0}, {2, 2}}, {{1, 9}, {2, 7}}, {{7, 0}, {6, 2}}, {{0, 9}, {1, 9}}};

TEST(GameRecord, NamesEveryMoveOfAShortKnownGame) {
    GameModel model;
    model.reset(model.opening());
    for (const M& m : kShortGame) model.make(m);
    EXPECT_EQ(RecordMoves(model),
              (std::vector<std::string>{"炮二平五", "马8进7", "马二进三", "马2进3", "车一平二"}));
    // Taking moves back takes them out of the record.
    model.undo();
    model.undo();
    EXPECT_EQ(RecordMoves(model), (std::vector<std::string>{"炮二平五", "马8进7", "马二进三"}));
}

TEST(GameRecord, TextNumbersThePairsFromWhereverItStarts) {
    const std::vector<std::string> moves{"炮二平五", "马8进7", "马二进三", "马2进3", "车一平二"};
    struct Case {
        size_t count;
        std::string between, text;
    };
    for (const Case& c :
         std::vector<Case>{{10, "\n", "1. 炮二平五 马8进7\n2. 马二进三 马2进3\n3. 车一平二"},
                           {3, "\n", "2. 马二进三 马2进3\n3. 车一平二"},
                           {2, "  ", "2. … 马2进3  3. 车一平二"},
                           {0, "\n", ""}})
        EXPECT_EQ(RecordText(moves, c.count, c.between), c.text) << c.count;
    EXPECT_EQ(RecordText({}, 4), "");
}

// The 棋谱 record of the short game: the start as the table holds it and in the notation's
// orientation (the opening reads the same both ways), the steps, and each move in Chinese and
// ICCS: 炮二平五 is h2e2, 马8进7 h9g7.
TEST(GameRecord, TheRecordCarriesTheStartAndBothNotations) {
    GameModel model;
    model.reset(model.opening());
    for (const M& m : kShortGame) model.make(m);
    GameRecord r = MakeRecord(model);
    const std::string opening = "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w";
    EXPECT_EQ(r.start.substr(0, opening.size()), opening);
    EXPECT_EQ(r.fen.substr(0, opening.size()), opening);
    EXPECT_EQ(r.steps, "r,1,7,4,7|b,1,0,2,2|r,1,9,2,7|b,7,0,6,2|r,0,9,1,9");
    EXPECT_EQ(r.chinese, RecordMoves(model));
    EXPECT_EQ(r.iccs, (std::vector<std::string>{"h2e2", "h9g7", "h0g2", "b9c7", "i0h0"}));
}

class RecordTable : public TableTest {};

// Every finished level goes to the player's 棋谱, newest first.
TEST_F(RecordTable, AFinishedLevelIsKept) {
    open(101);
    move(0, 5, 0, 0);
    ASSERT_TRUE(playToEnd());
    std::vector<GameRecord> kept = LoadRecords(d->engine().store());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].mode, "canju");
    EXPECT_EQ(kept[0].level, 101);
    EXPECT_TRUE(kept[0].win);
    EXPECT_EQ(kept[0].result, "红方胜");
    EXPECT_EQ(kept[0].chinese, (std::vector<std::string>{"车一进五"}));
    EXPECT_EQ(kept[0].steps, "r,0,5,0,0");
    EXPECT_EQ(kept[0].date.size(), 19u);
}

TEST_F(RecordTable, TheSummaryShowsTheMovesInChineseNotation) {
    open(101);
    move(0, 5, 0, 0);
    ASSERT_TRUE(playToEnd());
    ASSERT_TRUE(d->runUntil([&] { return d->find("game/content/players/bg")->activeSelf(); }, 5));
    Node* record = d->find("game/content/players/bg/record");
    ASSERT_TRUE(record && record->text());
    EXPECT_EQ(record->text()->value, "1. 车一进五");
}

}  // namespace
}  // namespace xqtest
