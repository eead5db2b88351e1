// The table's tools through the real panel: undo, hint and restart, paid with a stored count or
// a rewarded video, and their badges.
#include "account/constant_value.h"
#include "rules/fen.h"
#include "tests/table/table_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

using XQ::ChessName;
using XQ::Player;

// Taps the real buttons and then reads the model, the views, the toast and the stored counts. A
// test sets videoResult to choose how a video ends, and reads videos to see how many were played.
class Tools : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        scriptVideos();
    }
    // SaveGameTool takes a change, not a total, so the difference from the present count is
    // passed: to reach 3 with 1 stored it gets 2. Counts are kept per level through CanJuNum, so
    // call this after open. The badges follow only once onShowTools has run.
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
        // The board also holds children that are not pieces, such as the hint node, and may still
        // hold destroyed ones, so both are left out. The total catches a leftover or doubled view,
        // which the lookup by square below could miss.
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
    // The text covers the pieces and the side to move, so comparing two of these strings compares
    // whole positions.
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
    // Two records mean that black has answered, and the undo is accepted only when the turn is
    // back with the player. Tapping sooner would test the refusal instead.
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
    // The model's tray is already empty here, but the flown piece's node gets two frames to leave
    // the tray in the scene.
    d->frames(2);
    EXPECT_EQ(d->find("game/content/dead/black")->childCount(), 0u);
    expectWholeGrid();
    EXPECT_EQ(videos, 0);
    // Two half-moves came back for one stored undo: 3 becomes 2.
    EXPECT_EQ(tools(ConstantValue::GAME_RETRY), 2);
    EXPECT_TRUE(badge("retry")->activeSelf());
    EXPECT_EQ(badge("retry")->find("pic")->sprite()->name, "__2");
    // Both taps count, including the hint that was turned away.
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
        // Waits on isPlaying rather than on an empty record, because the game must become free
        // again in all three cases, also when nothing is undone.
        ASSERT_TRUE(d->runUntil([&] { return !game->isPlaying(); }, 5));
        EXPECT_EQ(videos, 1);
        EXPECT_EQ(game->model().stepRecords().empty(), c.undone);
        EXPECT_EQ(toastText(), c.toast);
        // The count stays at 0 even after a full video: the video pays for this one undo directly
        // and adds nothing to the store.
        EXPECT_EQ(tools(ConstantValue::GAME_RETRY), 0);
        EXPECT_FALSE(badge("retry")->activeSelf());
    }
}

// The hint has no case before the first move because it is allowed there, as the hint tests below
// show by tapping it on a fresh level.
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
        // Every tool gets one stored use, so a refusal that charged by mistake would show as 0,
        // and one that fell back on a video would show in videos.
        setTools(ConstantValue::GAME_RETRY, 1);
        setTools(ConstantValue::GAME_HINT, 1);
        setTools(ConstantValue::GAME_RESTART, 1);
        // There is deliberately no wait after the move: the tap must arrive while black's answer
        // is still due.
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

// The hinted piece slides to the square three times and returns; nothing is played.
TEST_F(Tools, AHintShowsTheMoveAndLeavesTheBoardAsItWas) {
    open(101);
    const std::string before = fen();
    ASSERT_TRUE(tap("hint"));
    EXPECT_EQ(game->ToolString(), "正在提示，请稍后");
    EXPECT_EQ(videos, 1);
    // Each slide starts again from the square: the piece's distance from it drops three times
    // (twice for a new slide, once when it is put back).
    Chess* hinted = nullptr;
    // Starting from 0, the first slide only raises the distance and gives no drop. The jumps back
    // before the second and third slides give two, and the final return gives the third.
    float last = 0;
    int drops = 0;
    ASSERT_TRUE(d->runUntil(
        [&] {
            // The first piece seen away from its square is taken as the hinted one and kept; once
            // it is set, both loops end at once on later frames.
            for (int x = 0; x < XQ::maxX && !hinted; ++x)
                for (int y = 0; y < XQ::maxY && !hinted; ++y)
                    if (at(x, y) && !(at(x, y)->node()->position() == game->squarePosition({x, y})))
                        hinted = at(x, y);
            if (hinted) {
                Vec3 p = hinted->node()->position(),
                     h = game->squarePosition(*game->view().squareOf(hinted->node()));
                float dist = std::abs(p.x - h.x) + std::abs(p.y - h.y);
                // The small margin keeps rounding noise in the floats from counting as a drop.
                if (dist < last - 1e-4f) ++drops;
                last = dist;
            }
            // Tested after the distance is measured, so the frame in which the tool finishes, with
            // the piece put back, is still counted.
            return game->ToolString().empty();
        },
        10));
    ASSERT_TRUE(hinted);
    EXPECT_FALSE(hinted->isBlank());
    EXPECT_EQ(hinted->color(), Player::RED);
    EXPECT_FALSE(game->isPlaying());
    EXPECT_EQ(drops, 3);
    EXPECT_EQ(fen(), before);
    EXPECT_TRUE(game->model().stepRecords().empty());
    expectWholeGrid();
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y)
            EXPECT_EQ(at(x, y)->node()->position(), game->squarePosition({x, y}));
    EXPECT_FALSE(game->isDone());
}

// On this level the player has no move to show, so asking for a hint ends the game as a loss. The
// stored hint is spent all the same, 1 becoming 0.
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
    // Read after open, when the match's stake has already been charged, so an equal value after
    // the restart proves that no second stake was taken.
    const int pending = game->user().GetDou("dou1", false);
    // A capture is played so that the tray and the record have something in them for the restart
    // to clear.
    move(7, 7, 7, 0);  // the cannon takes the horse
    ASSERT_TRUE(
        playUntil([&] { return game->model().stepRecords().size() == 2 && playerToMove(); }));
    ASSERT_TRUE(tap("restart"));
    // Gives the removed tray, badge and step nodes time to go before their parents' children are
    // counted.
    d->frames(2);
    EXPECT_TRUE(game->model().stepRecords().empty());
    // The expected position is built from the model's own opening with red to move, so a restart
    // that left the turn with black would fail too.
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
    // Two records counted from an empty history show that black answers in the rebuilt game as
    // well.
    ASSERT_TRUE(
        playUntil([&] { return game->model().stepRecords().size() == 2 && playerToMove(); }));
}

}  // namespace
}  // namespace xqtest
