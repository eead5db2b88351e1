// The optimised search against a plain reading of the algorithm: fresh move lists at every node,
// a full board scan at every leaf. Both must agree on the move, the leaf count and the root
// screening counts on every generated position.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ai/ai.h"
#include "rules/check.h"
#include "tests/support/positions.h"

namespace XQ {
// Failures name the moves instead of dumping their bytes.
void PrintTo(const BoardCoordMove& m, std::ostream* os) {
    *os << m.ToString();
}
}  // namespace XQ

namespace {

using XQ::BoardCoordMove;
using XQ::ChessGrid;
using XQ::MoveList;
using XQ::Player;

// Runs a plain alpha-beta search next to AI::GetStep on generated positions and compares what the
// two report. Max moves for ai and Min for man; they call each other with the depth one lower
// until it reaches zero, where Evaluate scores the board. Both work on one shared grid, so each
// trial move has to be undone before the next, while alpha and beta travel down by value. NUM,
// StepSum and BCM collect the results of a single search, so the test builds a new Reference for
// each position.
struct Reference {
    Reference(Player side, int bt, const XQ::BoardMap& map, int plies)
        : ai(side), man(XQ::Counter(side)), BoardType(bt), BoardArray(map), depth(plies) {}

    Player ai, man;
    int BoardType;
    XQ::BoardMap BoardArray;
    int depth;
    int NUM = 0;
    std::string StepSum;
    // Stays empty when no root move raises alpha, for instance when screening leaves no moves; the
    // test then expects an empty list.
    std::optional<BoardCoordMove> BCM;

    int Evaluate(const ChessGrid& cis) const {
        int sum = 0;
        for (int x = 0; x < 9; ++x)
            for (int y = 0; y < 10; ++y) {
                const XQ::ChessInfo& c = cis[x][y];
                if (c.color == Player::NONE) continue;
                // The table is read row first and from the far end: a piece at x 2, y 0 takes row
                // 9, column 2.
                const int v = (*AI::GetValue(c.color, BoardType, c.name))[9 - y][x];
                // The sign follows ai and not the side to move, so leaves reached in Max and in
                // Min can be compared directly.
                sum += c.color == ai ? v : -v;
            }
        return sum;
    }

    int Max(int d, int alpha, int beta, ChessGrid& cis) {
        if (d <= 0) {
            ++NUM;
            return Evaluate(cis);
        }
        MoveList moves = XQ::createMoves(ai, BoardType, BoardArray, cis);
        // The depth falls with each call, so this holds at the root alone. The first count must be
        // taken before removeSongJiang shortens the list: 40 moves with 3 removed are reported as
        // 40, then 37.
        if (d == depth) {
            StepSum = "起始数：" + std::to_string(moves.size()) + " ";
            XQ::removeSongJiang(ai, cis, BoardArray, BoardType, moves);
            StepSum += "排除后：" + std::to_string(moves.size());
        }
        for (const BoardCoordMove& m : moves) {
            // Both squares are copied before MoveTemp changes them, because MoveBack is handed
            // nothing but these copies to restore the grid.
            XQ::ChessInfo c1 = cis[m.state_old.x][m.state_old.y].Copy();
            XQ::ChessInfo c2 = cis[m.state_new.x][m.state_new.y].Copy();
            XQ::MoveTemp(m.state_old, m.state_new, cis);
            int v = Min(d - 1, alpha, beta, cis);
            XQ::MoveBack(c1, c2, cis);
            // A value equal to beta does not cut: with beta 10 and v 10 the loop goes on to the
            // next move. Using >= here would change NUM.
            if (v > beta) return beta;
            // Only a strictly better value replaces the move, so among equals the first in
            // createMoves order wins.
            if (v > alpha) {
                alpha = v;
                if (d == depth) BCM = m;
            }
        }
        return alpha;
    }

    int Min(int d, int alpha, int beta, ChessGrid& cis) {
        // A search of depth 3 has its leaves here (3, 2, 1, 0 go Max, Min, Max, Min); one of depth
        // 2 has them in Max.
        if (d <= 0) {
            ++NUM;
            return Evaluate(cis);
        }
        for (const BoardCoordMove& m : XQ::createMoves(man, BoardType, BoardArray, cis)) {
            XQ::ChessInfo c1 = cis[m.state_old.x][m.state_old.y].Copy();
            XQ::ChessInfo c2 = cis[m.state_new.x][m.state_new.y].Copy();
            XQ::MoveTemp(m.state_old, m.state_new, cis);
            int v = Max(d - 1, alpha, beta, cis);
            XQ::MoveBack(c1, c2, cis);
            if (v < alpha) return alpha;
            if (v < beta) beta = v;
        }
        return beta;
    }
};

struct Case {
    int BoardType, lv, count;
    unsigned seed;
};

class SearchReference : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(SearchReference, SameMoveLeavesAndScreening) {
    const Case c = GetParam();
    AI::Init();
    const XQ::BoardMap map = XQ::CreateBoardArray(c.BoardType);
    // Positions seen per side to move; the side serves as index, so it must be 0 or 1.
    int sides[2] = {0, 0};
    for (XQ::Position p : xqtest::RandomPositions(c.count, c.seed, c.BoardType)) {
        ++sides[static_cast<int>(p.side)];
        Reference ref(p.side, c.BoardType, map, c.lv == 1 ? 2 : 3);
        // The reference searches a copy, leaving p.cis as generated for AI::GetStep.
        ChessGrid refGrid = p.cis;
        ref.Max(ref.depth, -9999999, 9999999, refGrid);

        const MoveList& got =
            AI::GetStep(c.lv, p.side, XQ::Counter(p.side), c.BoardType, map, p.cis, 0, 10, true);
        const MoveList want = ref.BCM ? MoveList{*ref.BCM} : MoveList{};
        const std::string fen = XQ::ToFen(p, c.BoardType);
        // ASSERT ends the test at the first position that differs, and the FEN lets it be set up
        // again.
        ASSERT_EQ(got, want) << fen;
        ASSERT_EQ(AI::NUM, ref.NUM) << fen;
        ASSERT_EQ(AI::StepSum, ref.StepSum) << fen;
    }
    EXPECT_GT(sides[0], 0);
    EXPECT_GT(sides[1], 0);
}

INSTANTIATE_TEST_SUITE_P(Generated, SearchReference,
                         ::testing::Values(Case{2, 5, 700, 11}, Case{1, 5, 300, 12},
                                           Case{2, 1, 2000, 13}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Names have to be unique within the suite and made of letters,
                             // digits or underscores: the first case becomes BoardType2Depth3x700.
                             const Case& c = info.param;
                             return "BoardType" + std::to_string(c.BoardType) + "Depth" +
                                    std::to_string(c.lv == 1 ? 2 : 3) + "x" +
                                    std::to_string(c.count);
                         });
