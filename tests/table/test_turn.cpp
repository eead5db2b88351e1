// The turn flow between the taps and the computer's reply, checked on node state: undo records
// of plain moves, the turn indicator, refusals that keep the selection, dropped taps.
#include "tests/table/table_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

using XQ::ChessName;
using XQ::Player;

using Turn = TableTest;

bool shown(Driver& d, const char* side) {
    return d.find(std::string("game/content/players/") + side + "/c")->activeSelf();
}

TEST_F(Turn, PlainMoveRecordAndIndicatorThroughTheWholeTurn) {
    open(0);
    ASSERT_TRUE(shown(*d, "red"));
    ASSERT_FALSE(shown(*d, "black"));
    Chess* cannon = at(7, 7);
    Chess* blank = at(4, 7);
    move(7, 7, 4, 7);
    ASSERT_EQ(game->model().stepRecords().size(), 1u);
    const XQ::StepRecord& r = game->model().stepRecords()[0];
    EXPECT_EQ(r.activer.color, Player::RED);
    EXPECT_EQ(r.activer.state_old.name, ChessName::PAO);
    EXPECT_EQ(r.activer.state_old.coordinate, (XQ::BoardCoord{7, 7}));
    EXPECT_EQ(r.activer.state_new.coordinate, (XQ::BoardCoord{4, 7}));
    EXPECT_EQ(r.passiver.color, Player::NONE);
    EXPECT_EQ(r.passiver.state_old.coordinate, (XQ::BoardCoord{4, 7}));
    EXPECT_EQ(r.passiver.state_new.coordinate, (XQ::BoardCoord{7, 7}));
    for (const auto* s :
         {&r.activer.state_old, &r.activer.state_new, &r.passiver.state_old, &r.passiver.state_new})
        EXPECT_EQ(s->state, 1);
    // The view follows: the mover and the blank traded squares.
    EXPECT_EQ(game->view().squareOf(cannon->node()), (XQ::BoardCoord{4, 7}));
    EXPECT_EQ(game->view().squareOf(blank->node()), (XQ::BoardCoord{7, 7}));
    EXPECT_EQ(game->model().turn(), Player::BLACK);
    // The blank jumped at once; the grid already holds the mover on its destination.
    EXPECT_EQ(at(7, 7), blank);
    EXPECT_EQ(at(4, 7), cannon);
    EXPECT_TRUE(game->isPlaying());
    // While red's own move travels the indicator still shows red; taps are dropped silently.
    EXPECT_TRUE(shown(*d, "red"));
    size_t sounds = audio().played.size();
    d->tap(sq(0, 9));
    EXPECT_EQ(audio().played.size(), sounds);
    EXPECT_FALSE((game->current_chess() != nullptr));
    // Landed: black's turn until its reply has arrived.
    ASSERT_TRUE(playUntil([&] { return shown(*d, "black"); }));
    EXPECT_FALSE(shown(*d, "red"));
    EXPECT_TRUE(game->isPlaying());
    EXPECT_EQ(cannon->node()->sprite()->name, "chess_bg_red");
    EXPECT_EQ(cannon->node()->layer(), "default");
    ASSERT_TRUE(playUntil([&] { return playerToMove(); }));
    EXPECT_EQ(game->model().stepRecords().size(), 2u);
    EXPECT_TRUE(shown(*d, "red"));
    EXPECT_FALSE(shown(*d, "black"));
}

// A refusal keeps the selection with its dots and its lifted look, and the shake ends exactly
// on the piece's square.
TEST_F(Turn, RefusalsKeepTheSelection) {
    struct Case {
        int level, fx, fy, tx, ty;
        const char* sound;
        const char* toast;
    };
    for (Case c : {Case{0, 0, 9, 1, 5, "error", ""}, Case{105, 0, 9, 2, 8, "danger", "不能送将"}}) {
        SCOPED_TRACE(c.level);
        open(c.level);
        ASSERT_TRUE(d->tap(sq(c.fx, c.fy)));
        size_t dotsBefore = dots();
        Chess* sel = at(c.fx, c.fy);
        ASSERT_TRUE(d->tap(sq(c.tx, c.ty)));
        EXPECT_EQ(audio().played.back(), c.sound);
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(game->current_chess(), sel->node());
        EXPECT_EQ(dots(), dotsBefore);
        EXPECT_EQ(sel->node()->sprite()->name, "chess_hold_red");
        d->advance(0.4);
        EXPECT_EQ(sel->node()->position(), game->squarePosition({c.fx, c.fy}));
        EXPECT_TRUE(game->model().stepRecords().empty());
        EXPECT_FALSE(game->isPlaying());
    }
}

// The red chariot shields its general from the black chariot; leaving the file to take the
// black general is still played: taking the general is never refused as self-check.
TEST_F(Turn, TakingTheGeneralIsNeverRefusedAsSelfCheck) {
    open(111);
    move(5, 2, 4, 2);
    EXPECT_EQ(toastText(), "");
    ASSERT_EQ(game->model().stepRecords().size(), 1u);
    EXPECT_FALSE((game->current_chess() != nullptr));
    EXPECT_EQ(dots(), 0u);
    ASSERT_TRUE(playToEnd());
    EXPECT_EQ(game->resultText(), "红方胜");
    EXPECT_TRUE(overlays.empty());
    EXPECT_EQ(count("danger"), 0);
}

// A captured piece in a tray takes the tap but is ignored: no sound, no selection.
TEST_F(Turn, TapsOnTrayPiecesAreIgnored) {
    open(103);
    move(0, 5, 0, 2);
    ASSERT_TRUE(playUntil([&] { return playerToMove(); }));
    Node* tray = d->find("game/content/dead/black");
    ASSERT_EQ(tray->childCount(), 1u);
    size_t sounds = audio().played.size();
    ASSERT_TRUE(d->tap(tray->child(0)->path()));
    EXPECT_EQ(audio().played.size(), sounds);
    EXPECT_FALSE((game->current_chess() != nullptr));
    EXPECT_EQ(dots(), 0u);
}

}  // namespace
}  // namespace xqtest
