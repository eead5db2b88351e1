#include <gtest/gtest.h>

#include "ai/solver.h"
#include "rules/tactics.h"
#include "tests/support/positions.h"

using levels::Solver;
using XQ::BoardCoordMove;
using xqtest::Pos;

namespace {

struct Fixture {
    const char* what;
    const char* fen;
    int maxMoves;
    int winIn;  // 0: no forced win within maxMoves
    std::vector<BoardCoordMove> firstMoves;
};

// Hand-checked. The mate in one: the chariot to the corner checks along the back rank; the other
// chariot holds rank 1 and red's general holds file 3. The quiet mate in two: the general steps
// onto file 4, and whatever black does the chariot mates on file 3. Two chariots against an
// advisor look winning, but the advisor blocks both back-rank checks and the soldier always has a
// move.
const Fixture FIXTURES[] = {
    {"mate in one", "4k4/R8/9/8R/9/9/9/9/9/1p1K5 w", 3, 1, {{{8, 3}, {8, 0}}}},
    {"quiet mate in two", "2b6/3k5/9/1N5R1/9/2B6/9/3A1A3/5K2p/2B6 w", 3, 2, {{{5, 8}, {4, 8}}}},
    {"looks winning", "4k4/R3a4/9/8R/9/9/9/9/9/1p1K5 w", 1, 0, {}},
};

TEST(LevelSolver, AgreesWithHandCheckedFixtures) {
    for (const Fixture& f : FIXTURES) {
        Solver solver;
        levels::Verdict v = solver.solve(Pos(f.fen), f.maxMoves);
        EXPECT_EQ(v.winIn, f.winIn) << f.what;
        EXPECT_EQ(v.firstMoves, f.firstMoves) << f.what;
    }
}

TEST(LevelSolver, MainLineEndsInTheTablesWin) {
    XQ::Position p = Pos("2b6/3k5/9/1N5R1/9/2B6/9/3A1A3/5K2p/2B6 w");
    Solver solver;
    auto line = solver.mainLine(p, 3);
    ASSERT_EQ(line.size(), 3u);
    for (const BoardCoordMove& m : line) XQ::MoveTemp(m.state_old, m.state_new, p.cis);
    // The last red move is a mate as the table judges it.
    XQ::BoardMap map = XQ::CreateBoardArray(2);
    const auto& last = line.back();
    EXPECT_TRUE(
        XQ::GetTypes(XQ::Player::RED, p.cis, map, 2, p.cis[last.state_new.x][last.state_new.y].name)
            .Kill);
}

// The solver's own test for the end of a game is the one the table makes with GetTypes.
TEST(LevelSolver, MoverWinsMatchesGetTypesKill) {
    XQ::BoardMap map = XQ::CreateBoardArray(2);
    for (const XQ::Position& root : xqtest::RandomPositions(300, 11)) {
        for (const BoardCoordMove& m : levels::GameMoves(root.side, root.cis)) {
            XQ::Position p = root;
            bool takesGeneral = p.cis[m.state_new.x][m.state_new.y].name == XQ::ChessName::JIANG;
            XQ::ChessName moved = p.cis[m.state_old.x][m.state_old.y].name;
            XQ::MoveTemp(m.state_old, m.state_new, p.cis);
            bool kill = takesGeneral || XQ::GetTypes(root.side, p.cis, map, 2, moved).Kill;
            ASSERT_EQ(levels::MoverWins(root.side, p.cis), kill) << XQ::ToFen(p, 2);
        }
    }
}

TEST(LevelSolver, TakingTheGeneralIsAlwaysTheBestMove) {
    // Black has left its general on the chariot's file: red takes it whatever else it could do.
    Solver solver;
    auto m = solver.bestMove(Pos("4k4/9/9/9/9/9/9/9/3a5/3KR4 w"), 3);
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, BoardCoordMove({4, 9}, {4, 0}));
}

}  // namespace
