// 棋谱 from home: the player's finished games newest first, each replayed in the replay scene
// or exported as text to the user data folder and the clipboard.
#include <fstream>
#include <sstream>

#include "menus/panel_records.h"
#include "shell/app_context.h"
#include "table/panel_editor_steps.h"
#include "tests/menus/menus_fixture.h"

namespace xqtest {
namespace {

class Records : public MenusTest {
protected:
    // A level won with the chariot's mate in one, and a lost match before it.
    void keepTwo() {
        GameRecord match;
        match.date = "2027-01-03 20:15:00";
        match.mode = "match";
        match.level = 2;
        match.opponent = "棋友8821";
        match.result = "红方认输";
        match.start = "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w";
        match.steps = "r,1,7,4,7|b,1,0,2,2";
        match.fen = match.start;
        match.chinese = {"炮二平五", "马8进7"};
        match.iccs = {"h2e2", "h9g7"};
        AddRecord(d->engine().store(), match);
        GameRecord level;
        level.date = "2027-01-04 09:30:05";
        level.mode = "canju";
        level.level = 1;
        level.result = "红方胜";
        level.win = true;
        level.start = "4p3c/3aba3/3b5/9/7C1/4R1b2/9/2b6/9/4K1A2 w";
        level.steps = "r,4,5,3,5";
        level.fen = "c3p4/3aba3/5b3/9/1C7/2b1R4/9/6b2/9/2A1K4 w";
        level.chinese = {"车五平六"};
        level.iccs = {"e4d4"};
        AddRecord(d->engine().store(), level);
    }
    // Home's 棋谱 opens the dialog (test_home); here it opens over the stand-in home.
    void openRecords() {
        open(AppContext::of(d->engine()).sceneNames.HOME);
        ASSERT_TRUE(xq::openPanel<PanelRecords>(d->engine(), "PanelRecords"));
        d->frames(2);
        ASSERT_TRUE(d->find("PanelRecords"));
    }
    const std::string ROWS = "PanelRecords/content/scroll/content/";
};

TEST_F(Records, NewestFirstWithTitleDateAndResult) {
    keepTwo();
    openRecords();
    EXPECT_FALSE(visible("PanelRecords/content/empty"));
    EXPECT_EQ(text(ROWS + "0/title"), "残局 第1关");
    EXPECT_EQ(text(ROWS + "0/info"), "2027-01-04 09:30  红方胜  共1步");
    EXPECT_EQ(text(ROWS + "1/title"), "初级场 对 棋友8821");
    EXPECT_EQ(text(ROWS + "1/info"), "2027-01-03 20:15  红方认输  共2步");
    EXPECT_FALSE(d->find(ROWS + "2"));
    ASSERT_TRUE(d->tap("PanelRecords/content/close"));
    d->frames(2);
    EXPECT_FALSE(d->find("PanelRecords"));
}

TEST_F(Records, NoRecordsSaysSo) {
    openRecords();
    EXPECT_TRUE(visible("PanelRecords/content/empty"));
    EXPECT_FALSE(d->find(ROWS + "0"));
}

// A row opens the replay scene on the record's start; its controls step through its moves, and
// its back button leads home.
TEST_F(Records, ARowReplaysItsGame) {
    keepTwo();
    openRecords();
    // A finger on the row's text, away from its 导出.
    Node* row = d->find(ROWS + "1");
    ASSERT_TRUE(row);
    Vec3 w = row->worldPosition();
    EXPECT_EQ(d->tapAt({w.x - 3, w.y}).get(), row);
    d->frames(3);
    ASSERT_EQ(scene(), "editor_steps");
    auto* replay = d->find("editor_steps")->getBehaviour<PanelEditor_steps>();
    ASSERT_TRUE(replay);
    EXPECT_EQ(text("editor_steps/content/title"), "初级场 对 棋友8821  红方认输");
    EXPECT_EQ(replay->steps.size(), 2u);
    ASSERT_TRUE(d->tap("editor_steps/content/buttons/step"));
    d->advance(1);
    EXPECT_EQ(text("editor_steps/content/info"), "1 / 2  炮二平五");

    ASSERT_TRUE(d->tap("editor_steps/quit"));
    d->frames(3);
    EXPECT_EQ(scene(), "home");
    EXPECT_TRUE(ex().ReplayStart.empty());
}

// 导出: the text (the start as FEN, the moves in Chinese notation with their ICCS coordinates,
// the result) in a file of the user data folder and on the clipboard.
TEST_F(Records, ExportWritesTheFileAndTheClipboard) {
    keepTwo();
    openRecords();
    ASSERT_TRUE(d->tap(ROWS + "1/export"));
    d->frames(1);
    const std::string want =
        "[初级场 对 棋友8821]\n"
        "日期：2027-01-03 20:15:00\n"
        "FEN：rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w\n"
        "1. 炮二平五 (h2e2)  马8进7 (h9g7)\n"
        "结果：红方认输\n";
    EXPECT_EQ(d->engine().clipboard().text(), want);
    auto* panel = d->find("PanelRecords")->getBehaviour<PanelRecords>();
    std::filesystem::path file = panel->exportPath(LoadRecords(d->engine().store())[1]);
    EXPECT_EQ(file.filename(), "xiangqi-20270103-201500.txt");
    std::ifstream in(file);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), want);
    EXPECT_EQ(file.parent_path().parent_path(), d->engine().config().userDataDir);
}

// The store keeps the newest MAX_RECORDS; an unreadable list reads as none.
TEST_F(Records, TheStoreIsBoundedNewestFirst) {
    KeyValueStore& store = d->engine().store();
    for (size_t i = 0; i < MAX_RECORDS + 5; ++i) {
        GameRecord r;
        r.date = "2027-01-04 10:00:00";
        r.level = static_cast<int>(i) + 1;
        AddRecord(store, r);
    }
    std::vector<GameRecord> kept = LoadRecords(store);
    ASSERT_EQ(kept.size(), MAX_RECORDS);
    EXPECT_EQ(kept.front().level, static_cast<int>(MAX_RECORDS) + 5);
    EXPECT_EQ(kept.back().level, 6);
    store.setString("GAME_RECORDS", "not json");
    EXPECT_TRUE(LoadRecords(store).empty());
}

}  // namespace
}  // namespace xqtest
