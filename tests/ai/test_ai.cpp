/*
 * Checks the evaluation tables and the move search of AI against hand-summed scores and reference
 * results. Tests of the chosen move give a FEN text to step(), which builds the position, calls
 * GetStep and returns the moves with the requested pauses. The search also leaves results in
 * shared AI variables such as NUM, depth, OT, BCM and StepSum, so a test must read or copy them
 * before it searches again. The fixture calls AI::Init before each test body.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "rules/check.h"
#include "rules/fen.h"
#include "rules/tactics.h"
#include "tests/support/positions.h"

using XQ::BoardCoordMove;
using XQ::ChessName;
using XQ::Player;
using xqtest::Pos;

namespace {

const std::string START = std::string(XQ::START_FEN);
const std::string START_BLACK =
    "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b - - 0 1";

// GetStep takes this count as an argument, and it matters for the opening list: a full board has
// 32 pieces, and one capture is enough to leave the list.
int pieceCount(const XQ::ChessGrid& cis) {
    int n = 0;
    for (const auto& file : cis)
        for (const auto& c : file) n += c.color != Player::NONE;
    return n;
}

// Same pieces on the same squares.
bool samePieces(const XQ::ChessGrid& a, const XQ::ChessGrid& b) {
    // The coordinate stored inside each cell is compared too, so a piece put back on its square
    // with a stale coordinate counts as a difference.
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y)
            if (a[x][y].name != b[x][y].name || a[x][y].color != b[x][y].color ||
                !(a[x][y].coordinate == b[x][y].coordinate))
                return false;
    return true;
}

// Turns moves into "x y -> x y" texts, which keeps expected lists readable and makes a comparison
// cover the order as well as the content.
std::vector<std::string> texts(const XQ::MoveList& moves) {
    std::vector<std::string> out;
    for (const auto& m : moves) out.push_back(m.ToString());
    return out;
}

// Runs GetStep for the side to move of fen, recording the pause instead of sleeping.
struct Step {
    XQ::MoveList moves;
    std::vector<std::chrono::milliseconds> pauses;
};

// The defaults ask for a hint at level 5 on board type 2; a hint requests no pause. A test that
// wants a searched move from the opening has to pass a stepCount of at least 2, because 0 and 1
// return the fixed list.
Step step(const std::string& fen, int stepCount, int lv = 5, bool isHint = true, int bt = 2) {
    XQ::Position p = Pos(fen, bt);
    XQ::BoardMap map = XQ::CreateBoardArray(bt);
    Step s;
    // A copy taken before the search, because GetStep works directly on p.cis.
    XQ::ChessGrid before = p.cis;
    s.moves =
        AI::GetStep(lv, p.side, XQ::Counter(p.side), bt, map, p.cis, pieceCount(p.cis), stepCount,
                    isHint, [&](std::chrono::milliseconds ms) { s.pauses.push_back(ms); });
    EXPECT_TRUE(samePieces(p.cis, before)) << "the search must restore its grid";
    return s;
}

class AITest : public ::testing::Test {
protected:
    // A new fixture is made for each test, so Init runs many times in one process and has to stand
    // being repeated.
    void SetUp() override { AI::Init(); }
};

}  // namespace

TEST_F(AITest, OpeningEvaluatesToZero) {
    // Both sides hold mirrored pieces at the opening, so the two sums cancel whichever side asks
    // and whichever way the board lies.
    for (int bt : {1, 2})
        for (Player side : {Player::RED, Player::BLACK})
            EXPECT_EQ(AI::Evaluate(side, bt, Pos(START, bt).cis), 0) << bt;
}

TEST_F(AITest, EvaluateCountsOwnMinusOther) {
    // Red chariot on its own corner (row 9 of che) against the bare black general.
    XQ::Position p = Pos("3k5/9/9/9/9/9/9/9/9/R3K4 w", 2);
    // Both generals stand on squares worth 8888 and cancel out, which leaves the chariot's 194
    // from che[9][0].
    EXPECT_EQ(AI::Evaluate(Player::RED, 2, p.cis), 194);
    EXPECT_EQ(AI::Evaluate(Player::BLACK, 2, p.cis), -194);
    // A red soldier one step from the black back rank reads row 1: 44 in the centre.
    EXPECT_EQ(AI::Evaluate(Player::RED, 2, Pos("3k5/4P4/9/9/9/9/9/9/9/4K4 w", 2).cis), 44);
}

TEST_F(AITest, EvaluateReadsEachSidesOwnRowsInBothBoardTypes) {
    // The same position in either orientation: red reads the table row of its FEN row, black
    // the row counted from its own back rank. Values summed by hand from the printed tables.
    struct Case {
        const char* fen;
        int red;  // Evaluate for RED; BLACK gets the negation
    };
    // Black's table row is 9 minus the FEN row: the elephant in FEN row 2 reads row 7 and the
    // chariot in FEN row 9 reads row 0. The second case therefore totals 214 - 242 = -28 for red,
    // and the third 206 - 186 = 20.
    for (const Case& c : {
             // Red soldier one step from the black back rank: bing row 1, x 4.
             Case{"3k5/4P4/9/9/9/9/9/9/9/4K4 w", 44},
             // Red: cannon pao[2][1] 97, horse ma[7][2] 94, advisor shi[8][4] 23.
             // Black: elephant xiang[7][4] 23, soldier bing[5][2] 13, chariot che[0][0] 206.
             Case{"4k4/9/1C2b4/9/2p6/9/9/2N6/4A4/r3K4 w", 97 + 94 + 23 - 23 - 13 - 206},
             // Black horse on red's back rank corner ma[0][0] 90 and black cannon on its own
             // back rank pao[9][0] 96 against a red chariot on black's back rank che[0][8] 206.
             Case{"c3k3R/9/9/9/9/9/9/9/9/n3K4 w", 206 - 90 - 96},
         })
        for (int bt : {1, 2}) {
            const XQ::ChessGrid cis = Pos(c.fen, bt).cis;
            EXPECT_EQ(AI::Evaluate(Player::RED, bt, cis), c.red) << c.fen << " bt " << bt;
            EXPECT_EQ(AI::Evaluate(Player::BLACK, bt, cis), -c.red) << c.fen << " bt " << bt;
        }
}

TEST_F(AITest, GetValueChoosesTheBaseOrReversedTable) {
    // Red on board type 2 and black on type 1 get the table with its rows reversed; the other two
    // pairings get the base table. The pointer comparisons below also require the shared table
    // itself, not an equal copy.
    const AI::Table& red2 = *AI::GetValue(Player::RED, 2, ChessName::CHE);
    EXPECT_EQ(red2[9], AI::che[0]);
    EXPECT_EQ(red2[0], AI::che[9]);
    EXPECT_EQ(AI::GetValue(Player::BLACK, 2, ChessName::CHE), &AI::che);
    EXPECT_EQ(AI::GetValue(Player::RED, 1, ChessName::CHE), &AI::che);
    EXPECT_EQ(AI::GetValue(Player::BLACK, 1, ChessName::CHE), &AI::che_re);
    // An empty square has no table, so a caller must test the pointer before it reads a value.
    EXPECT_EQ(AI::GetValue(Player::RED, 2, ChessName::NONE), nullptr);
    struct Pair {
        ChessName cn;
        const AI::Table& base;
    };
    for (const Pair& t : {Pair{ChessName::BING, AI::bing},
                          {ChessName::PAO, AI::pao},
                          {ChessName::CHE, AI::che},
                          {ChessName::MA, AI::ma},
                          {ChessName::XIANG, AI::xiang},
                          {ChessName::SHI, AI::shi},
                          {ChessName::JIANG, AI::jiang}}) {
        const AI::Table& re = *AI::GetValue(Player::RED, 2, t.cn);
        // Reversal swaps row i with row 9 - i and leaves the columns alone. The expected shi and
        // jiang tables read the same in both directions, so only the other five can reveal a
        // missing reversal.
        for (int i = 0; i < 10; ++i) EXPECT_EQ(re[i], t.base[9 - i]) << int(t.cn) << " row " << i;
        // Each row reads the same from both edges, so turning the board around needs no change to
        // x.
        for (int r = 0; r < 10; ++r)
            for (int x = 0; x < 9; ++x) EXPECT_EQ(t.base[r][x], t.base[r][8 - x]) << "symmetric";
    }
}

TEST_F(AITest, TablesHoldThePrintedValues) {
    struct Cell {
        const AI::Table& t;
        int row, x, value;
    };
    // Spot checks that name one cell each, including zeros such as jiang[3][4], a square just
    // outside the palace, and bing[5][1], a gap between two scoring files.
    for (const Cell& c : {Cell{AI::che, 1, 4, 233},
                          {AI::che, 9, 0, 194},
                          {AI::ma, 0, 1, 40},
                          {AI::ma, 8, 4, 78},
                          {AI::pao, 7, 4, 101},
                          {AI::bing, 1, 4, 44},
                          {AI::bing, 5, 1, 0},
                          {AI::bing, 6, 4, 15},
                          {AI::xiang, 7, 0, 18},
                          {AI::xiang, 2, 4, 23},
                          {AI::shi, 8, 4, 23},
                          {AI::shi, 9, 3, 20},
                          {AI::jiang, 2, 5, 8888},
                          {AI::jiang, 3, 4, 0}})
        EXPECT_EQ(c.t[c.row][c.x], c.value) << c.row << "," << c.x;
}

TEST_F(AITest, TablesHoldEveryPrintedNumber) {
    // The dense tables as printed, row 0 (the far end) first.
    const AI::Table che = {{
        {206, 208, 207, 213, 214, 213, 207, 208, 206},
        {206, 212, 209, 216, 233, 216, 209, 212, 206},
        {206, 208, 207, 214, 216, 214, 207, 208, 206},
        {206, 213, 213, 216, 216, 216, 213, 213, 206},
        {208, 211, 211, 214, 215, 214, 211, 211, 208},
        {208, 212, 212, 214, 215, 214, 212, 212, 208},
        {204, 209, 204, 212, 214, 212, 204, 209, 204},
        {198, 208, 204, 212, 212, 212, 204, 208, 198},
        {200, 208, 206, 212, 200, 212, 206, 208, 200},
        {194, 206, 204, 212, 200, 212, 204, 206, 194},
    }};
    const AI::Table ma = {{
        {90, 40, 90, 96, 90, 96, 90, 40, 90},
        {90, 96, 103, 97, 94, 97, 103, 96, 90},
        {92, 98, 99, 103, 99, 103, 99, 98, 92},
        {93, 108, 100, 107, 100, 107, 100, 108, 93},
        {90, 100, 99, 103, 104, 103, 99, 100, 90},
        {90, 98, 101, 102, 103, 102, 101, 98, 90},
        {92, 94, 98, 95, 98, 95, 98, 94, 92},
        {93, 92, 94, 95, 92, 95, 94, 92, 93},
        {85, 90, 92, 93, 78, 93, 92, 90, 85},
        {88, 90, 90, 88, 90, 88, 90, 90, 88},
    }};
    const AI::Table pao = {{
        {100, 100, 96, 91, 90, 91, 96, 100, 100},
        {98, 98, 96, 92, 89, 92, 96, 98, 98},
        {97, 97, 96, 91, 92, 91, 96, 97, 97},
        {96, 99, 99, 98, 100, 98, 99, 99, 96},
        {96, 96, 96, 96, 100, 96, 96, 96, 96},
        {95, 96, 99, 96, 100, 96, 99, 96, 95},
        {96, 96, 96, 96, 96, 96, 96, 96, 96},
        {97, 96, 100, 99, 101, 99, 100, 96, 97},
        {96, 97, 98, 98, 98, 98, 98, 97, 96},
        {96, 96, 97, 99, 99, 99, 97, 96, 96},
    }};
    const AI::Table bing = {{
        {9, 9, 9, 11, 13, 11, 9, 9, 9},
        {19, 24, 34, 42, 44, 42, 34, 24, 19},
        {19, 24, 32, 37, 37, 37, 32, 24, 19},
        {19, 23, 27, 29, 30, 29, 27, 23, 19},
        {14, 18, 20, 27, 29, 27, 20, 18, 14},
        {7, 0, 13, 0, 16, 0, 13, 0, 7},
        {7, 0, 7, 0, 15, 0, 7, 0, 7},
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
    }};
    // The sparse tables from their descriptions.
    AI::Table xiang{}, shi{}, jiang{};
    // The braces above zero every cell, so only squares that score need setting. Row 7 has edge
    // values of 18 that row 2 lacks, so this table changes when its rows are reversed.
    for (int row : {0, 4, 5, 9}) xiang[row][2] = xiang[row][6] = 20;
    xiang[2][4] = 23;
    xiang[7][0] = xiang[7][8] = 18;
    xiang[7][4] = 23;
    for (int row : {0, 2, 7, 9}) shi[row][3] = shi[row][5] = 20;
    shi[1][4] = shi[8][4] = 23;
    // The six rows and three middle files are the two palaces; 8888 outweighs any other single
    // value in these tables.
    for (int row : {0, 1, 2, 7, 8, 9}) jiang[row][3] = jiang[row][4] = jiang[row][5] = 8888;
    struct Case {
        const char* name;
        const AI::Table& got;
        const AI::Table& want;
    };
    // Case holds references, so got is the live AI table and want the local one. Whole rows are
    // compared, and a failure names the table and the row.
    for (const Case& c : {Case{"che", AI::che, che},
                          {"ma", AI::ma, ma},
                          {"pao", AI::pao, pao},
                          {"bing", AI::bing, bing},
                          {"xiang", AI::xiang, xiang},
                          {"shi", AI::shi, shi},
                          {"jiang", AI::jiang, jiang}})
        for (int row = 0; row < XQ::maxY; ++row)
            EXPECT_EQ(c.got[row], c.want[row]) << c.name << " row " << row;
}

TEST_F(AITest, OpeningListForEachHalf) {
    // Two cannon, two elephant and two advisor moves, all ending on the centre file. Black's list
    // is the same with y replaced by 9 - y: "1 7 -> 4 7" becomes "1 2 -> 4 2".
    const std::vector<std::string> red = {"1 7 -> 4 7", "7 7 -> 4 7", "2 9 -> 4 7",
                                          "6 9 -> 4 7", "3 9 -> 4 8", "5 9 -> 4 8"};
    const std::vector<std::string> black = {"1 2 -> 4 2", "7 2 -> 4 2", "2 0 -> 4 2",
                                            "6 0 -> 4 2", "3 0 -> 4 1", "5 0 -> 4 1"};
    for (int stepCount : {0, 1}) {
        EXPECT_EQ(texts(step(START, stepCount).moves), red);
        EXPECT_EQ(texts(step(START_BLACK, stepCount).moves), black);
        // The text gives the number of moves before and after screening; no opening move exposes
        // the general, so both are 44.
        EXPECT_EQ(AI::StepSum, "起始数：44 排除后：44");
        EXPECT_GT(AI::NUM, 0) << "the search runs before its result is discarded";
    }
}

TEST_F(AITest, OpeningListFollowsTheGeneralsHalfInBothBoardTypes) {
    // With BoardType 1 red stands at y 0..4, so red gets the list of the low half.
    const std::vector<std::string> low = {"1 2 -> 4 2", "7 2 -> 4 2", "2 0 -> 4 2",
                                          "6 0 -> 4 2", "3 0 -> 4 1", "5 0 -> 4 1"};
    const std::vector<std::string> high = {"1 7 -> 4 7", "7 7 -> 4 7", "2 9 -> 4 7",
                                           "6 9 -> 4 7", "3 9 -> 4 8", "5 9 -> 4 8"};
    struct Case {
        const std::string& fen;
        int bt;
        const std::vector<std::string>& want;
    };
    // The mover's half decides, not its colour: red on type 1 and black on type 2 both get the low
    // list.
    for (const Case& c : {Case{START, 1, low}, Case{START_BLACK, 1, high}, Case{START, 2, high},
                          Case{START_BLACK, 2, low}})
        EXPECT_EQ(texts(step(c.fen, 1, 5, true, c.bt).moves), c.want) << c.fen << " bt " << c.bt;
}

TEST_F(AITest, TimeOutOnlyActsOnAMaxNodeWithTwoPliesLeft) {
    XQ::Position p = Pos("rCbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/7C1/9/RNBAKABNR b");
    const XQ::BoardMap map = XQ::CreateBoardArray(2);
    const Player ai = p.side, man = XQ::Counter(ai);
    // Sets by hand the state that one search depends on, then calls Max with a window wide enough
    // to cut nothing off at the top. Moving start_time into the past uses up the budget without
    // any waiting.
    auto search = [&](int plies, bool ot, AI::Clock::duration elapsed) {
        AI::depth = plies;
        AI::OT = ot;
        AI::NUM = 0;
        AI::BCM.reset();
        AI::TimeOut = 25;
        AI::start_time = AI::Clock::now() - elapsed;
        return AI::Max(plies, -9999999, 9999999, ai, man, 2, map, p.cis);
    };
    // Max and Min nodes alternate, so a Max node with two plies left occurs here only in the
    // search of 2: a search of 3 goes through Max at 3, Min at 2 and Max at 1.
    for (int plies : {1, 2, 3}) {
        const int value = search(plies, false, {});
        // Copied at once, because the next call of search() resets BCM and NUM.
        const auto bcm = AI::BCM;
        const int leaves = AI::NUM;
        ASSERT_TRUE(bcm.has_value());
        // The reference run has to finish within its budget, otherwise the comparisons below would
        // measure against a search already cut short.
        ASSERT_FALSE(AI::OT);
        // The budget is spent: at two plies left OT is set and the node still searches.
        EXPECT_EQ(search(plies, false, std::chrono::seconds(30)), value) << plies;
        EXPECT_EQ(AI::OT, plies == 2) << plies;
        EXPECT_EQ(AI::BCM, bcm) << plies;
        EXPECT_EQ(AI::NUM, leaves) << plies;
        // OT already set: the node with two plies left returns the evaluation at once and
        // counts no leaf; other depths search as usual.
        const int flagged = search(plies, true, {});
        // The early return comes before any move is tried, so neither a leaf count nor a best move
        // is left behind.
        if (plies == 2) {
            EXPECT_EQ(flagged, AI::Evaluate(ai, 2, p.cis));
            EXPECT_EQ(AI::NUM, 0);
            EXPECT_FALSE(AI::BCM.has_value());
        } else {
            EXPECT_EQ(flagged, value) << plies;
            EXPECT_EQ(AI::NUM, leaves) << plies;
            EXPECT_EQ(AI::BCM, bcm) << plies;
        }
    }
}

TEST_F(AITest, SingleSearchedMoveLaterOrAfterACapture) {
    // The board is still full here, so it is the stepCount of 2 alone that ends the opening list.
    EXPECT_EQ(step(START, 2).moves.size(), 1u);
    // Red's left cannon has taken the horse: 31 pieces.
    EXPECT_EQ(step("rCbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/7C1/9/RNBAKABNR b", 1).moves.size(),
              1u);
}

TEST_F(AITest, EmptyListWhenEveryMoveGivesTheGeneralAway) {
    // Black's general on (3, 0) can only step onto the files and ranks of the red chariots.
    Step s = step("3k5/8R/9/9/9/4R4/9/9/9/5K3 b", 10);
    // The general has two steps: (4, 0) lies on the file of the chariot at (4, 5), and (3, 1) on
    // the rank of the chariot at (8, 1). Screening removes both, so no search result is recorded.
    EXPECT_TRUE(s.moves.empty());
    EXPECT_EQ(AI::StepSum, "起始数：2 排除后：0");
    EXPECT_FALSE(AI::BCM.has_value());
}

TEST_F(AITest, PauseIsRequestedUnlessHint) {
    // Comparing the whole vector also proves that exactly one pause was requested. The two
    // lengths, 2000 and 400, are both 400 times the level.
    EXPECT_EQ(step(START, 2, 5, false).pauses, std::vector{std::chrono::milliseconds(2000)});
    EXPECT_EQ(step(START, 2, 1, false).pauses, std::vector{std::chrono::milliseconds(400)});
    EXPECT_TRUE(step(START, 2, 5, true).pauses.empty());
}

TEST_F(AITest, DepthFollowsTheLevel) {
    step(START, 2, 1);
    EXPECT_EQ(AI::depth, 2);
    // Saved before the deeper search replaces NUM; three plies must visit more leaves than two
    // from the same position.
    const int hintLeaves = AI::NUM;
    step(START, 2, 3);
    EXPECT_EQ(AI::depth, 3);
    EXPECT_GT(AI::NUM, hintLeaves);
    EXPECT_FALSE(AI::OT);
}

TEST_F(AITest, EqualRootValuesKeepTheEarlierMove) {
    // Bare generals: every line scores 0, so the general's first candidate wins.
    EXPECT_EQ(texts(step("5k3/9/9/9/9/9/9/9/9/3K5 w", 10).moves),
              std::vector<std::string>{"3 9 -> 4 9"});
}

TEST_F(AITest, EqualRootValuesKeepTheEarlierMoveOnGeneratedPositions) {
    // The chosen move is the first screened root move whose exact value is the best.
    XQ::BoardMap map = XQ::CreateBoardArray(2);
    int ties = 0;
    for (XQ::Position p : xqtest::RandomPositions(60, 7)) {
        const Player ai = p.side, man = XQ::Counter(ai);
        XQ::MoveList chosen = step(XQ::ToFen(p, 2), 10, 3).moves;
        // Rebuilds the root list in the order the search uses. The screening must match as well,
        // because a move the search never considers could otherwise hold the first best value.
        XQ::MoveList root = XQ::createMoves(ai, 2, map, p.cis);
        XQ::removeSongJiang(ai, p.cis, map, 2, root);
        AI::depth = 3;
        std::vector<int> values;
        for (const BoardCoordMove& m : root) {
            // The move must be undone when made leaves scope, since each root move starts from the
            // same grid. The object needs a name: an unnamed temporary would end before Min runs.
            XQ::ScopedMove made(p.cis, m);
            // Each move gets the full window and so an exact value. A pruned search may only learn
            // a bound for later moves, which could look like a tie.
            values.push_back(AI::Min(2, -9999999, 9999999, ai, man, 2, map, p.cis));
        }
        if (root.empty()) {
            EXPECT_TRUE(chosen.empty());
            // Without root moves values is empty, and max_element would return an end iterator
            // that must not be dereferenced.
            continue;
        }
        const int best = *std::max_element(values.begin(), values.end());
        const size_t first = std::find(values.begin(), values.end(), best) - values.begin();
        // Counts positions where several moves share the best value; without any, the tie rule
        // would go untested.
        ties += std::count(values.begin(), values.end(), best) > 1;
        ASSERT_EQ(chosen.size(), 1u);
        EXPECT_EQ(chosen[0], root[first]) << XQ::ToFen(p, 2);
    }
    EXPECT_GT(ties, 0) << "the sample should contain ties";
}

TEST_F(AITest, MateInOneIsFound) {
    struct Case {
        const char* fen;
        int bt;
    };
    for (const Case& c : {Case{"4k4/R8/9/9/9/8R/9/9/9/3K5 w", 2},
                          {"4k4/R8/9/9/9/8R/9/9/9/3K5 w", 1},
                          {"3k5/9/5N3/9/9/8R/9/9/9/4K4 w", 2},
                          {"5k3/9/9/9/8r/9/9/9/r8/4K4 b", 2},
                          {"5k3/9/9/9/8r/9/9/9/r8/4K4 b", 1}}) {
        // A position of its own is needed to replay the move, since step() returns only the moves.
        XQ::Position p = Pos(c.fen, c.bt);
        XQ::MoveList moves = step(c.fen, 10, 5, true, c.bt).moves;
        ASSERT_EQ(moves.size(), 1u) << c.fen;
        const BoardCoordMove m = moves[0];
        // Read before the move is made, while the piece still stands on its old square.
        const ChessName kind = p.cis[m.state_old.x][m.state_old.y].name;
        XQ::MoveTemp(m.state_old, m.state_new, p.cis);
        // Any mating move is accepted. In the first case the chariot on (0, 1) holds rank 1, so
        // the other one mates by going from (8, 5) to (8, 0).
        EXPECT_TRUE(XQ::GetTypes(p.side, p.cis, XQ::CreateBoardArray(c.bt), c.bt, kind).Kill)
            << c.fen << " bt " << c.bt << ": " << m.ToString();
    }
}

TEST_F(AITest, SecondConcurrentSearchIsAnAssertion) {
#ifdef NDEBUG
    // With NDEBUG defined assert expands to nothing, so there would be no abort for the death test
    // to observe.
    GTEST_SKIP() << "assertions are compiled out";
#else
    // The pause runs inside GetStep, so a search started from it overlaps the first.
    EXPECT_DEATH(
        {
            XQ::Position p = Pos(START);
            XQ::BoardMap map = XQ::CreateBoardArray(2);
            AI::GetStep(1, Player::RED, Player::BLACK, 2, map, p.cis, 32, 2, false,
                        [&](std::chrono::milliseconds) {
                            // The outer call passes false for isHint, otherwise it would request
                            // no pause and this callback would never run. EXPECT_DEATH runs the
                            // block in a child process, so the abort does not end the test
                            // program.
                            AI::GetStep(1, Player::RED, Player::BLACK, 2, map, p.cis, 32, 2, true);
                        });
        },
        "one search at a time");
#endif
}
