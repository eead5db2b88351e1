// The legal moves of a side and the win rule.
#include <gtest/gtest.h>

#include <algorithm>

#include "rules/outcome.h"
#include "tests/support/positions.h"

namespace {

using XQ::BoardCoordMove;
using XQ::Player;
using xqtest::Pos;

const XQ::BoardMap MAP = XQ::CreateBoardArray(2);

bool has(const XQ::MoveList& moves, BoardCoordMove m) {
    return std::find(moves.begin(), moves.end(), m) != moves.end();
}

TEST(Outcome, LegalMovesLeaveNoGeneralAttackedButMayAlwaysTakeTheGeneral) {
    // The red chariot shields its general from black's chariot on file 3.
    XQ::Position p = Pos("3rk4/9/9/9/9/9/9/9/3R5/3K5 w");
    XQ::MoveList legal = XQ::LegalMoves(Player::RED, p.cis, MAP, 2);
    EXPECT_TRUE(has(legal, {{3, 8}, {3, 0}}));   // takes the attacker
    EXPECT_FALSE(has(legal, {{3, 8}, {4, 8}}));  // leaves the file
    // Black's general stands open on file 3: taking it is legal although it opens red's own.
    XQ::Position q = Pos("3r5/9/9/9/9/9/9/3k5/3R5/3K5 w");
    EXPECT_TRUE(has(XQ::LegalMoves(Player::RED, q.cis, MAP, 2), {{3, 8}, {3, 7}}));
}

TEST(Outcome, TheMoverWinsWhenTheOtherSideIsDoneFor) {
    struct Case {
        const char* fen;  // after red's move
        bool wins;
    } cases[] = {
        {"9/9/9/9/9/9/9/9/9/3RK4 b", true},        // black's general is gone
        {"4k4/9/9/9/9/9/9/9/4R4/3K5 b", true},     // black is down to its bare general
        {"3k5/R8/9/9/9/8p/9/9/9/1R2K4 b", false},  // the general is stuck, the soldier not
        {"1R2k4/R8/9/9/9/8p/9/9/9/3K5 b", true},   // mate: nothing parries the check
        {"3k5/4a4/9/9/9/9/9/9/9/3RK4 b", false},   // black still moves
        {"9/9/9/9/p8/9/9/9/9/k3K3R b", false},     // a general off the palace files is there
    };
    for (const Case& c : cases) {
        XQ::Position p = Pos(c.fen);
        EXPECT_EQ(XQ::MoverWins(Player::RED, p.cis, MAP, 2), c.wins) << c.fen;
    }
}

}  // namespace
