// Every shipped level played out: red plays the solver's move, black answers with the computer
// opponent at the table's endgame level, and red wins within the level's group bound.
#include <gtest/gtest.h>

#include "ai/ai.h"
#include "ai/generator.h"
#include "ai/solver.h"
#include "tools/levels/level_file.h"

namespace {

class MainLine : public testing::TestWithParam<int> {};

// Plays each level of the group on p, solver against computer, until red wins, black has no reply
// or the bound is used up.
TEST_P(MainLine, RedWinsAgainstTheComputer) {
    AI::Init();
    const XQ::BoardMap map = XQ::CreateBoardArray(levels::BOARD_TYPE);
    const int group = GetParam();
    const int bound = levels::BoundsOfGroup(group).hi;
    for (int n = (group - 1) * levels::LEVELS_PER_GROUP + 1; n <= group * levels::LEVELS_PER_GROUP;
         ++n) {
        XQ::Position p;
        ASSERT_FALSE(xqcli::LoadLevel(
            std::string(XQ_ASSETS_DIR) + "/levels/canju" + std::to_string(n) + ".json", p));
        levels::Solver solver;
        bool won = false;
        int steps = 0;
        for (int redMoves = 1; redMoves <= bound && !won; ++redMoves) {
            // The solver gets only the red moves that remain: with a bound of 3 it is asked for a
            // win within 3, then 2, then 1. A black reply that pushes the win past the bound
            // therefore fails here.
            auto m = solver.bestMove(p, bound - redMoves + 1);
            ASSERT_TRUE(m) << "canju" << n << ": red has lost its win after " << redMoves - 1
                           << " moves";
            XQ::MoveTemp(m->state_old, m->state_new, p.cis);
            ++steps;
            if (levels::MoverWins(XQ::Player::RED, p.cis)) {
                won = true;
                break;
            }
            // Counted again each round, since captures change the number of pieces.
            int chessSum = 0;
            for (const auto& file : p.cis)
                for (const auto& c : file) chessSum += !c.IsEmpty();
            // The search works on its own grid, so p changes only through MoveTemp.
            XQ::ChessGrid copy = p.cis;
            XQ::MoveList reply =
                AI::GetStep(5, XQ::Player::BLACK, XQ::Player::RED, levels::BOARD_TYPE, map, copy,
                            chessSum, steps, false, AI::Sleeper());
            if (reply.empty()) {
                won = true;  // the computer has no move: red wins
                break;
            }
            // Only the first move of the reply is played. The step count covers both sides' moves.
            XQ::MoveTemp(reply[0].state_old, reply[0].state_new, p.cis);
            ++steps;
            ASSERT_FALSE(levels::MoverWins(XQ::Player::BLACK, p.cis))
                << "canju" << n << ": black won";
        }
        EXPECT_TRUE(won) << "canju" << n << ": no win within " << bound;
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, MainLine, testing::Values(1, 2, 3, 4));

}  // namespace
