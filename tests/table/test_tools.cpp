// The table's tools through the real panel: undo, hint and restart, paid with a stored count or
// a rewarded video, and their badges.
#include "account/constant_value.h"
#include "ai/daily.h"
#include "ai/solver.h"
#include "rules/fen.h"
#include "rules/level.h"
#include "rules/steps.h"
#include "shell/game_records.h"
#include "table/game_record.h"
#include "tests/table/table_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

using XQ::ChessName;
using XQ::Player;

class Tools : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        scriptVideos();
    }
    void setTools(const std::string& t, int n) {
        game->user().SaveGameTool(t, n - game->user().GetGameTool(t, ex().CanJuNum), ex().CanJuNum);
        game->onShowTools();
    }
    int tools(const std::string& t) { return game->user().GetGameTool(t, ex().CanJuNum); }
    Node* badge(const std::string& button) {
        return d->find("game/content/buttons/" + button + "/num");
    }
    // One node per square, each a piece view whose record names that square.
    void expectWholeGrid() {
        Node* board = d->find("game/content/board");
        int views = 0;
        for (size_t i = 0; i < board->childCount(); ++i)
            views += !board->child(i)->destroyed() && board->child(i)->getBehaviour<Chess>();
        EXPECT_EQ(views, XQ::maxX * XQ::maxY);
        for (int x = 0; x < XQ::maxX; ++x)
            for (int y = 0; y < XQ::maxY; ++y) {
                ASSERT_TRUE(at(x, y)) << x << " " << y;
                EXPECT_EQ(at(x, y)->node()->name(), std::to_string(x) + " " + std::to_string(y));
                const XQ::ChessInfo& m = game->model().at({x, y});
                EXPECT_EQ(at(x, y)->name(), m.name);
                EXPECT_EQ(at(x, y)->color(), m.color);
            }
    }
    std::string fen() { return XQ::ToFen({game->model().grid(), game->model().turn()}, 2); }
    bool tap(const std::string& button) { return d->tap("game/content/buttons/" + button); }
};

// The chariot takes the horse, black answers; one undo takes both back, the horse flies home
// from its tray, and a stored undo is used.
TEST_F(Tools, UndoAfterTheAnswerTakesBackBothHalfMovesAndTheCapture) {
    open(103);
    setTools(ConstantValue::GAME_RETRY, 3);
    EXPECT_EQ(badge("retry")->find("pic")->sprite()->name, "__3");
    move(0, 5, 0, 2);
    ASSERT_TRUE(
        playUntil([&] { return game->model().stepRecords().size() == 2 && playerToMove(); }));
    ASSERT_EQ(d->find("game/content/dead/black")->childCount(), 1u);
    ASSERT_TRUE(tap("retry"));
    EXPECT_EQ(game->ToolString(), "正在悔棋，请稍后");
    EXPECT_TRUE(game->isPlaying());
    ASSERT_TRUE(tap("hint"));  // busy: the tool waits
    EXPECT_EQ(toastText(), "正在悔棋，请稍后");
    ASSERT_TRUE(d->runUntil([&] { return game->ToolString().empty(); }, 5));
    EXPECT_FALSE(game->isPlaying());
    EXPECT_TRUE(game->model().stepRecords().empty());
    EXPECT_EQ(game->model().turn(), Player::RED);
    EXPECT_EQ(at(0, 2)->name(), ChessName::MA);
    EXPECT_EQ(at(0, 2)->color(), Player::BLACK);
    EXPECT_EQ(at(0, 5)->name(), ChessName::CHE);
    EXPECT_TRUE(game->model().tray(Player::BLACK).empty());
    d->frames(2);
    EXPECT_EQ(d->find("game/content/dead/black")->childCount(), 0u);
    expectWholeGrid();
    EXPECT_EQ(videos, 0);
    EXPECT_EQ(tools(ConstantValue::GAME_RETRY), 2);
    EXPECT_TRUE(badge("retry")->activeSelf());
    EXPECT_EQ(badge("retry")->find("pic")->sprite()->name, "__2");
    EXPECT_EQ(count("button"), 2);
}

// With nothing stored a tool costs a video; only a video watched to the end pays.
TEST_F(Tools, WithoutStoredUndosTheUndoPlaysAVideo) {
    struct Case {
        const char* result;
        bool undone;
        const char* toast;
    };
    const Case cases[] = {
        {"SHOW", true, ""},
        {"FAILED", false, "暂无视频广告，请稍后再试"},
        {"ABANDON", false, "请完整观看视频广告"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        videoResult = c.result;
        videos = 0;
        open(103);
        move(0, 5, 0, 2);
        ASSERT_TRUE(
            playUntil([&] { return game->model().stepRecords().size() == 2 && playerToMove(); }));
        ASSERT_TRUE(tap("retry"));
        ASSERT_TRUE(d->runUntil([&] { return !game->isPlaying(); }, 5));
        EXPECT_EQ(videos, 1);
        EXPECT_EQ(game->model().stepRecords().empty(), c.undone);
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(tools(ConstantValue::GAME_RETRY), 0);
        EXPECT_FALSE(badge("retry")->activeSelf());
    }
}

TEST_F(Tools, ToolsAreRefusedBeforeTheFirstMoveAndWhileBlackThinks) {
    struct Case {
        const char* button;
        bool moved;
        const char* toast;
    };
    const Case cases[] = {
        {"retry", false, "没有可悔的棋"},          {"restart", false, "未出棋，不需要重新开始"},
        {"retry", true, "对方正在走棋，请稍后"},   {"hint", true, "对方正在走棋，请稍后"},
        {"restart", true, "对方正在走棋，请稍后"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.moved ? " moved" : ""));
        open(103);
        setTools(ConstantValue::GAME_RETRY, 1);
        setTools(ConstantValue::GAME_HINT, 1);
        setTools(ConstantValue::GAME_RESTART, 1);
        if (c.moved) move(0, 5, 0, 2);
        ASSERT_TRUE(tap(c.button));
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(videos, 0);
        for (auto* t :
             {&ConstantValue::GAME_RETRY, &ConstantValue::GAME_HINT, &ConstantValue::GAME_RESTART})
            EXPECT_EQ(tools(*t), 1) << *t;
        EXPECT_EQ(count("button"), 1);
    }
}

// A second hint in the same position: the hinted piece slides to the square three times and
// returns; nothing is played.
TEST_F(Tools, AHintShowsTheMoveAndLeavesTheBoardAsItWas) {
    open(101);
    const std::string before = fen();
    ASSERT_TRUE(tap("hint"));
    EXPECT_EQ(game->ToolString(), "正在提示，请稍后");
    ASSERT_TRUE(d->runUntil([&] { return game->ToolString().empty() && videos == 1; }, 10));
    ASSERT_TRUE(tap("hint"));
    // Each slide starts again from the square: the piece's distance from it drops three times
    // (twice for a new slide, once when it is put back).
    Chess* hinted = nullptr;
    float last = 0;
    int drops = 0;
    ASSERT_TRUE(d->runUntil(
        [&] {
            for (int x = 0; x < XQ::maxX && !hinted; ++x)
                for (int y = 0; y < XQ::maxY && !hinted; ++y)
                    if (at(x, y) && !(at(x, y)->node()->position() == game->squarePosition({x, y})))
                        hinted = at(x, y);
            if (hinted) {
                Vec3 p = hinted->node()->position(),
                     h = game->squarePosition(*game->view().squareOf(hinted->node()));
                float dist = std::abs(p.x - h.x) + std::abs(p.y - h.y);
                if (dist < last - 1e-4f) ++drops;
                last = dist;
            }
            return game->ToolString().empty();
        },
        10));
    ASSERT_TRUE(hinted);
    EXPECT_FALSE(hinted->isBlank());
    EXPECT_EQ(hinted->color(), Player::RED);
    EXPECT_FALSE(game->isPlaying());
    EXPECT_EQ(drops, 3);
    EXPECT_EQ(videos, 2);
    EXPECT_EQ(fen(), before);
    EXPECT_TRUE(game->model().stepRecords().empty());
    expectWholeGrid();
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y)
            EXPECT_EQ(at(x, y)->node()->position(), game->squarePosition({x, y}));
    EXPECT_FALSE(game->isDone());
}

// The move list: a tap on the record strip lists the moves, the last marked; a tap on a move
// shows the position after it, and a further tap brings the game back as it was.
TEST_F(Tools, TheMoveListShowsAnEarlierPositionAndComesBack) {
    open(103);
    move(0, 5, 0, 2);  // the chariot takes the horse, black answers
    ASSERT_TRUE(
        playUntil([&] { return game->model().stepRecords().size() == 2 && playerToMove(); }));
    const std::string now = fen();
    const std::vector<std::string> moves = RecordMoves(game->model());
    EXPECT_EQ(d->find("game/content/players/moves/label")->text()->value, "着法 2");
    ASSERT_TRUE(d->tap("game/content/players/moves"));
    d->frames(2);
    const std::string rows = "PanelMoves/content/scroll/content/";
    ASSERT_TRUE(d->find(rows + "1"));
    EXPECT_EQ(d->find(rows + "0/label")->text()->value, "1. " + moves[0]);
    EXPECT_EQ(d->find(rows + "1/label")->text()->value, "1. … " + moves[1]);
    EXPECT_EQ(d->find(rows + "1")->sprite()->name, "toplist_bg1");
    EXPECT_EQ(d->find(rows + "0")->sprite()->name, "toplist_bg2");

    ASSERT_TRUE(d->tap(rows + "0"));
    ASSERT_TRUE(d->runUntil([&] { return d->find("game/viewing")->activeSelf(); }, 5));
    EXPECT_FALSE(d->find("PanelMoves"));
    EXPECT_EQ(game->model().stepRecords().size(), 1u);
    EXPECT_EQ(d->find("game/viewing/label")->text()->value, "第1步后的局面，轻触回到当前");
    EXPECT_EQ(at(0, 2)->color(), Player::RED);  // the chariot on the horse's square
    expectWholeGrid();

    // The next tap, wherever it lands, brings the game back.
    ASSERT_TRUE(d->tap("game/viewing"));
    ASSERT_TRUE(d->runUntil([&] { return playerToMove(); }, 5));
    EXPECT_FALSE(d->find("game/viewing")->activeSelf());
    EXPECT_EQ(fen(), now);
    EXPECT_EQ(RecordMoves(game->model()), moves);
    EXPECT_EQ(game->model().tray(Player::BLACK).size(), 1u);
    expectWholeGrid();
    ASSERT_TRUE(d->tap(sq(0, 2)));  // and the player plays on
    EXPECT_EQ(game->model().selected(), (XQ::BoardCoord{0, 2}));
}

// Hints from the level's proof: the first move of a shortest forced win from the position on
// the board, the piece picked up first, its square shown by a second hint in the same position.
class ProofHints : public Tools {
protected:
    // Taps the hint and waits until it has answered.
    void hint() {
        ASSERT_TRUE(tap("hint"));
        ASSERT_TRUE(
            d->runUntil([&] { return game->ToolString().empty() && !game->isPlaying(); }, 30));
    }
    // The square of the piece the player holds.
    std::optional<XQ::BoardCoord> picked() { return game->model().selected(); }
    void playAndWait(int fx, int fy, int tx, int ty) {
        size_t n = game->model().stepRecords().size();
        move(fx, fy, tx, ty);
        ASSERT_TRUE(playUntil(
            [&] { return game->model().stepRecords().size() == n + 2 && playerToMove(); }));
    }
    levels::Verdict verdictNow() {
        levels::Solver solver;
        return solver.solve({game->model().grid(), Player::RED}, game->proof().bound);
    }
};

// Level 1 is a mate in one with the chariot; the computer's own choice would be a cannon move
// that loses the win.
TEST_F(ProofHints, LevelOneHintsTheChariotsMate) {
    open(1);
    setTools(ConstantValue::GAME_HINT, 3);
    hint();
    ASSERT_TRUE(picked());
    EXPECT_EQ(*picked(), (XQ::BoardCoord{4, 5}));
    EXPECT_EQ(game->model().at(*picked()).name, ChessName::CHE);
    EXPECT_EQ(tools(ConstantValue::GAME_HINT), 2);
    EXPECT_TRUE(game->model().stepRecords().empty());

    // The second hint slides the chariot towards its mating square.
    ASSERT_TRUE(tap("hint"));
    Vec3 target = game->squarePosition({3, 5}), home = game->squarePosition({4, 5});
    bool towards = false;
    ASSERT_TRUE(d->runUntil(
        [&] {
            Vec3 p = at(4, 5)->node()->position();
            if (p.x != home.x && std::abs(p.y - home.y) < 1e-4f &&
                (target.x - home.x) * (p.x - home.x) > 0)
                towards = true;
            return game->ToolString().empty() && !game->isPlaying();
        },
        10));
    EXPECT_TRUE(towards);
    EXPECT_EQ(tools(ConstantValue::GAME_HINT), 1);
    EXPECT_EQ(videos, 0);

    // The chariot is still picked up: a tap on its square plays it, and it wins.
    ASSERT_EQ(picked(), (XQ::BoardCoord{4, 5}));
    ASSERT_TRUE(d->tap(sq(3, 5)));
    ASSERT_TRUE(playToEnd());
    EXPECT_EQ(game->resultText(), "红方胜");
}

// Level 6 opens with the chariot to the corner. Stopping one square short keeps a forced win,
// a different one: the hint follows the new shortest line, found by the solver.
TEST_F(ProofHints, AfterAWrongMoveThatKeepsTheWinTheHintFollowsTheNewLine) {
    open(6);
    setTools(ConstantValue::GAME_HINT, 3);
    ASSERT_FALSE(game->proof().line.empty());
    EXPECT_EQ(game->proof().line.front(), XQ::BoardCoordMove({0, 4}, {0, 0}));
    playAndWait(0, 4, 0, 3);
    levels::Verdict v = verdictNow();
    ASSERT_GT(v.winIn, 0) << "the fixture keeps the win";
    hint();
    ASSERT_TRUE(picked());
    XQ::BoardCoord from = *picked();
    bool starts = false;
    for (const XQ::BoardCoordMove& m : v.firstMoves) starts |= m.state_old == from;
    EXPECT_TRUE(starts) << from.x << " " << from.y;
    EXPECT_EQ(tools(ConstantValue::GAME_HINT), 2);
}

// Level 1 after the cannon's move: black's defence leaves no forced win. The hint says so and
// nothing is spent, neither a stored hint nor a video.
TEST_F(ProofHints, AfterTheWinIsLostTheHintSaysSoAndCostsNothing) {
    for (int stored : {2, 0}) {
        open(1);
        setTools(ConstantValue::GAME_HINT, stored);
        videos = 0;
        playAndWait(7, 4, 4, 4);
        ASSERT_EQ(verdictNow().winIn, 0) << "the fixture loses the win";
        hint();
        EXPECT_EQ(toastText(), "已无必胜，建议重来");
        EXPECT_EQ(tools(ConstantValue::GAME_HINT), stored);
        EXPECT_EQ(videos, 0);
        EXPECT_FALSE(picked());
        EXPECT_FALSE(game->isDone());
    }
}

// 看答案 after a resigned level: the board goes back to the start and plays the proven line a
// move a second, named in Chinese notation; the rules confirm each move and the win at its end,
// and the level is offered again.
TEST_F(ProofHints, TheAnswerReplaysTheProvenLineToTheWin) {
    open(6);
    playAndWait(0, 4, 0, 3);  // a wrong first move, then resigned
    game->onDefeat("红方认输");
    ASSERT_TRUE(d->runUntil([&] {
        Node* a = d->find("game/answer");
        return a && a->activeSelf();
    }));
    EXPECT_FALSE(d->find("game/answer")->find("label")->text()->value.empty());
    const std::vector<XQ::BoardCoordMove> line = game->proof().line;
    ASSERT_EQ(line.size(), 3u);
    ASSERT_TRUE(d->tap("game/answer"));
    ASSERT_TRUE(d->runUntil([&] { return game->model().stepRecords().empty(); }));
    EXPECT_FALSE(d->find("game/answer")->activeSelf());
    std::vector<double> at;
    ASSERT_TRUE(d->runUntil(
        [&] {
            if (game->model().stepRecords().size() > at.size()) at.push_back(d->engine().time());
            Node* rejoin = d->find("game/rejoin");
            return at.size() == line.size() && rejoin->activeSelf();
        },
        10));
    for (size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], 1.0, 0.25) << i;
    EXPECT_EQ(d->find("game/rejoin")->sprite()->name, "res3_cj_r");

    // What the board played is the line, legal move by legal move, and it ends in the win rule.
    GameModel rules;
    XQ::Position start;
    ASSERT_FALSE(XQ::ParseLevel(*d->engine().resources().text("canju6"), start));
    rules.reset(start.cis);
    ASSERT_EQ(game->model().stepRecords().size(), line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        EXPECT_EQ(MoveOf(game->model().stepRecords()[i]), line[i]) << i;
        ASSERT_EQ(rules.check(line[i]), GameModel::Refusal::None) << i;
        rules.make(line[i]);
        EXPECT_EQ(rules.lastMoveWins(), i + 1 == line.size()) << i;
    }
    // Each move is named under the banner as it is played.
    std::string record = d->find("game/content/players/bg/record")->text()->value;
    for (const std::string& move : RecordMoves(rules))
        EXPECT_NE(record.find(move), std::string::npos) << move << " in " << record;
    EXPECT_TRUE(game->isDone());

    // 重试 starts the level again.
    ASSERT_TRUE(d->tap("game/rejoin"));
    d->frames(3);
    game = d->find("game")->getBehaviour<PanelGame>();
    EXPECT_FALSE(game->isDone());
    EXPECT_TRUE(game->model().stepRecords().empty());
    EXPECT_EQ(ex().CanJuNum, 6);
}

// 每日一题 at the table: the day's puzzle from the shared values, its banner, hints from its
// proven line, and a win kept in the 棋谱 as the daily's.
TEST_F(ProofHints, TheDailyPuzzlePlaysFromItsLine) {
    const int64_t day = *levels::DayNumber(2027, 1, 4);
    levels::DailyPuzzle puzzle = levels::MakeDailyPuzzle(day);
    std::string line;
    for (size_t i = 0; i < puzzle.line.size(); ++i)
        line += (i ? "|" : "") + XQ::WriteStep(i % 2 ? Player::BLACK : Player::RED, puzzle.line[i]);
    beforeScene = [&](Engine& e) {
        Exchange& x = AppContext::of(e).exchange;
        x.Daily = day;
        x.DailyStart = XQ::ToFen(puzzle.position, 2);
        x.DailyLine = line;
        x.CanJuNum = 1;
    };
    open(1);
    EXPECT_EQ(fen(), XQ::ToFen(puzzle.position, 2));
    EXPECT_EQ(d->find("game/content/players/difen")->text()->value, "每日一题");
    EXPECT_EQ(game->proof().line, puzzle.line);
    EXPECT_EQ(game->proof().bound, 2);
    setTools(ConstantValue::GAME_HINT, 9);
    // The player follows the hints to the win.
    for (int moves = 0; moves < 2 && !game->isDone(); ++moves) {
        hint();
        ASSERT_TRUE(picked());
        ProofHint h = FindProofHint(game->proof(), game->model());
        ASSERT_EQ(h.kind, ProofHint::Kind::Move);
        ASSERT_EQ(*picked(), h.move.state_old);
        ASSERT_TRUE(d->tap(sq(h.move.state_new.x, h.move.state_new.y)));
        ASSERT_TRUE(playUntil([&] { return playerToMove() || game->isDone(); }));
    }
    ASSERT_TRUE(playToEnd());
    EXPECT_EQ(game->resultText(), "红方胜");
    std::vector<GameRecord> kept = LoadRecords(d->engine().store());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].mode, "daily");
    EXPECT_EQ(kept[0].level, day);
}

TEST_F(Tools, AHintWithNoMoveForThePlayerLoses) {
    open(112);
    setTools(ConstantValue::GAME_HINT, 1);
    ASSERT_TRUE(tap("hint"));
    ASSERT_TRUE(playToEnd(10));
    EXPECT_EQ(game->resultText(), "黑方胜");
    EXPECT_TRUE(game->ToolString().empty());
    EXPECT_EQ(tools(ConstantValue::GAME_HINT), 0);
}

// Restart in a match builds the opening again; the pending stake is not touched.
TEST_F(Tools, RestartRebuildsTheOpeningWithoutANewStake) {
    open(0);
    setTools(ConstantValue::GAME_RESTART, 2);
    const int pending = game->user().GetDou("dou1", false);
    move(7, 7, 7, 0);  // the cannon takes the horse
    ASSERT_TRUE(
        playUntil([&] { return game->model().stepRecords().size() == 2 && playerToMove(); }));
    ASSERT_TRUE(tap("restart"));
    d->frames(2);
    EXPECT_TRUE(game->model().stepRecords().empty());
    EXPECT_EQ(fen(), XQ::ToFen({game->model().opening(), Player::RED}, 2));
    EXPECT_TRUE(game->model().tray(Player::BLACK).empty());
    EXPECT_EQ(d->find("game/content/dead/black")->childCount(), 0u);
    EXPECT_EQ(d->find("game/content/dead/black_nums")->childCount(), 0u);
    EXPECT_EQ(d->find("game/content/board/hint/steps_red")->childCount(), 0u);
    EXPECT_EQ(d->find("game/content/board/hint/steps_black")->childCount(), 0u);
    expectWholeGrid();
    EXPECT_EQ(game->user().GetDou("dou1", false), pending);
    EXPECT_EQ(tools(ConstantValue::GAME_RESTART), 1);
    EXPECT_EQ(badge("restart")->find("pic")->sprite()->name, "__1");
    move(1, 7, 4, 7);  // the new game plays
    ASSERT_TRUE(
        playUntil([&] { return game->model().stepRecords().size() == 2 && playerToMove(); }));
}

}  // namespace
}  // namespace xqtest
