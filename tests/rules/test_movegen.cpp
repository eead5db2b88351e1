/*
 * Move generation is checked at each of its layers: the raw candidates of a piece, checkDot's
 * verdict on one destination, the filtered list of one piece and the list of a whole side.
 * Expected lists are compared in order, so a change of order fails as much as a missing move. The
 * map, the grid and the board type passed to a call must belong together, because the board type
 * decides which way a side advances. The last test ties the layers to each other on many
 * positions.
 */
#include <gtest/gtest.h>

#include "rules/movegen.h"
#include "tests/support/positions.h"

using namespace XQ;
using xqtest::Pos;

namespace {

// Text makes a failed comparison readable and keeps the order of the list, which the tests rely
// on.
std::vector<std::string> texts(const MoveList& l) {
    std::vector<std::string> out;
    for (const auto& m : l) out.push_back(m.ToString());
    return out;
}

// Can the piece on `from` go to `to` in this position (BoardType 2)?
bool allowed(const std::string& fen, BoardCoord from, BoardCoord to) {
    Position p = Pos(fen);
    BoardMap map = CreateBoardArray(2);
    // c refers into p's grid, so p has to stay alive and unchanged until checkDot returns.
    const ChessInfo& c = p.cis[from.x][from.y];
    // The piece's own colour is passed as the side, so the side letter of the FEN has no influence
    // on the answer.
    return checkDot(c, to, map, p.cis, 2, c.color);
}

}  // namespace

TEST(MoveGen, OpeningListsWithBoardTypeOne) {
    Position p = Pos(std::string(START_FEN), 1);
    BoardMap map = CreateBoardArray(1);
    auto red = texts(createMoves(Player::RED, 1, map, p.cis));
    // This has to be an ASSERT: the next check reads the first three entries and needs them to
    // exist.
    ASSERT_EQ(red.size(), 44u);
    EXPECT_EQ(std::vector(red.begin(), red.begin() + 3),
              (std::vector<std::string>{"0 0 -> 0 1", "0 0 -> 0 2", "0 3 -> 0 4"}));
    auto black = texts(createMoves(Player::BLACK, 1, map, p.cis));
    // Pieces come by x, then by y, so the soldier on 0 6 precedes the chariot on 0 9. The
    // chariot's targets also run by rising y, 7 before 8, and not outwards from the piece.
    EXPECT_EQ(std::vector(black.begin(), black.begin() + 3),
              (std::vector<std::string>{"0 6 -> 0 5", "0 9 -> 0 7", "0 9 -> 0 8"}));
}

TEST(MoveGen, SoldierAdvancesByOrientationAndSidestepsOnlyAcrossTheRiver) {
    // A red soldier on (4, 6) in its own half; the same FEN row read with BoardType 1 is y = 3.
    Position two = Pos("4k4/9/9/9/9/9/4P4/9/9/3K5 w", 2);
    auto m2 =
        texts(CreateCanMoveList2(two.cis[4][6], CreateBoardArray(2), two.cis, 2, Player::RED));
    EXPECT_EQ(m2, (std::vector<std::string>{"4 6 -> 4 5"}));
    Position one = Pos("4k4/9/9/9/9/9/4P4/9/9/3K5 w", 1);
    auto m1 =
        texts(CreateCanMoveList2(one.cis[4][3], CreateBoardArray(1), one.cis, 1, Player::RED));
    EXPECT_EQ(m1, (std::vector<std::string>{"4 3 -> 4 4"}));
    // Across the river: both sides and forward, never back.
    Position over = Pos("4k4/9/9/9/4P4/9/9/9/9/3K5 w", 2);
    auto m3 =
        texts(CreateCanMoveList2(over.cis[4][4], CreateBoardArray(2), over.cis, 2, Player::RED));
    // Sidesteps come first, towards higher x and then lower, and the advance comes last.
    EXPECT_EQ(m3, (std::vector<std::string>{"4 4 -> 5 4", "4 4 -> 3 4", "4 4 -> 4 3"}));
}

TEST(MoveGen, MovementRulesTable) {
    struct Case {
        const char* what;
        const char* fen;
        BoardCoord from, to;
        bool ok;
    };
    // Squares are x, y with y = 0 at the first FEN row. In "1C1p1r3" the cannon is on x = 1, the
    // screen on 3 and the target on 5. The horse on 4 6 needs 4 7 empty to reach 3 8, but 5 6
    // empty to reach 6 5, so one blocked leg stops only part of its moves. The elephant going from
    // 2 5 to 4 7 needs its midpoint 3 6 empty.
    const Case cases[] = {
        {"cannon over one piece onto an empty square",
         "4k4/9/9/9/9/9/1C1p5/9/9/4K4 w",
         {1, 6},
         {4, 6},
         false},
        {"cannon capture over one screen", "4k4/9/9/9/9/9/1C1p1r3/9/9/4K4 w", {1, 6}, {5, 6}, true},
        {"cannon capture over two screens",
         "4k4/9/9/9/9/9/1Cpp1r3/9/9/4K4 w",
         {1, 6},
         {5, 6},
         false},
        {"cannon capture with no screen", "4k4/9/9/9/9/9/1Cr6/9/9/4K4 w", {1, 6}, {2, 6}, false},
        {"cannon quiet move on a clear file", "4k4/9/9/9/9/9/1C7/9/9/4K4 w", {1, 6}, {1, 1}, true},
        {"chariot takes an adjacent piece", "4k4/9/9/9/9/9/1Rr6/9/9/4K4 w", {1, 6}, {2, 6}, true},
        {"chariot blocked", "4k4/9/9/9/9/9/1Rpr5/9/9/4K4 w", {1, 6}, {3, 6}, false},
        {"horse with its leg blocked", "4k4/9/9/9/9/9/4N4/4P4/9/4K4 w", {4, 6}, {3, 8}, false},
        {"horse, other direction free", "4k4/9/9/9/9/9/4N4/4P4/9/4K4 w", {4, 6}, {6, 5}, true},
        {"horse leg blocked by an enemy", "4k4/9/9/9/9/9/4Np3/9/9/4K4 w", {4, 6}, {6, 5}, false},
        {"elephant cannot cross the river", "4k4/9/9/9/9/2B6/9/9/9/4K4 w", {2, 5}, {4, 3}, false},
        {"elephant in its half with a free eye",
         "4k4/9/9/9/9/2B6/9/9/9/4K4 w",
         {2, 5},
         {4, 7},
         true},
        {"elephant with a blocked eye", "4k4/9/9/9/9/2B6/3p5/9/9/4K4 w", {2, 5}, {4, 7}, false},
        {"advisor stays in the palace", "4k4/9/9/9/9/9/9/5A3/9/4K4 w", {5, 7}, {6, 6}, false},
        {"advisor inside the palace", "4k4/9/9/9/9/9/9/5A3/9/4K4 w", {5, 7}, {4, 8}, true},
        {"general takes the facing general", "4k4/9/9/9/9/9/9/9/9/4K4 w", {4, 9}, {4, 0}, true},
        {"general with a piece between", "4k4/9/4p4/9/9/9/9/9/9/4K4 w", {4, 9}, {4, 0}, false},
        {"general cannot take on another file", "3k5/9/9/9/9/9/9/9/9/4K4 w", {4, 9}, {3, 0}, false},
        {"general leaves the palace", "4k4/9/9/9/9/9/9/3K5/9/9 w", {3, 7}, {2, 7}, false},
        {"general steps two squares", "4k4/9/9/9/9/9/9/9/9/4K4 w", {4, 9}, {4, 7}, false},
        {"soldier backwards", "4k4/9/9/9/4P4/9/9/9/9/3K5 w", {4, 4}, {4, 5}, false},
        {"black soldier advances to higher y", "4k4/9/9/4p4/9/9/9/9/9/3K5 b", {4, 3}, {4, 4}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(allowed(c.fen, c.from, c.to), c.ok) << c.what;
}

TEST(MoveGen, CheckDotRefusesOffBoardAndOwnPieces) {
    Position p = Pos("4k4/9/9/9/9/9/9/9/R3A4/4K4 w");
    BoardMap map = CreateBoardArray(2);
    const ChessInfo& r = p.cis[0][8];
    // Each square lies one step past an edge of the 9 by 10 board. checkDot must turn these down
    // itself, because raw candidate lists can contain such squares.
    for (BoardCoord off :
         {BoardCoord{-1, 8}, BoardCoord{9, 8}, BoardCoord{0, -1}, BoardCoord{0, 10}})
        EXPECT_FALSE(checkDot(r, off, map, p.cis, 2, Player::RED));
    // The path to 4 8 is clear, so it is the red advisor standing there that forbids the move; the
    // square before it, 3 8, is allowed.
    EXPECT_FALSE(checkDot(r, {4, 8}, map, p.cis, 2, Player::RED));
    EXPECT_TRUE(checkDot(r, {3, 8}, map, p.cis, 2, Player::RED));
}

TEST(MoveGen, GeneralCandidateOrders) {
    ChessInfo g;
    g.name = ChessName::JIANG;
    g.color = Player::RED;
    g.coordinate = {4, 9};
    std::vector<std::string> got;
    for (BoardCoord c : CreateCanMoveList(g)) got.push_back(c.ToString());
    // The candidates are unfiltered: sidesteps, one and two squares each way along the file, then
    // the rest of the file for taking a facing general. From y = 9 that includes 10 and 11, which
    // are off the board, and the remaining squares 0 to 6 without repeating 7 and 8.
    EXPECT_EQ(got, (std::vector<std::string>{"5 9", "3 9", "4 8", "4 7", "4 10", "4 11", "4 0",
                                             "4 1", "4 2", "4 3", "4 4", "4 5", "4 6"}));
    ChessInfo empty;
    empty.color = Player::NONE;
    EXPECT_TRUE(CreateCanMoveList(empty).empty());
}

// The side-wide list builds chariot and cannon lines directly; it must equal the plain walk of
// every piece's candidates through checkDot, order included. Set-ups no legal playout reaches join
// the random positions: facing generals near and far, generals outside their palaces or across
// the river, two generals on a side, soldiers and elephants on the wrong half.
TEST(MoveGen, SideListEqualsThePieceByPieceWalk) {
    const char* odd[] = {
        "4k4/9/9/9/9/9/9/9/9/4K4 w",         "4k4/4K4/9/9/9/9/9/9/9/9 w",
        "9/9/9/9/4k4/4K4/9/9/9/9 b",         "3k5/3K5/9/9/9/9/9/9/9/9 w",
        "4k4/9/9/9/9/4K4/9/9/9/4k4 w",       "k8/9/9/9/9/9/9/9/9/K8 b",
        "2PAk4/3P5/9/9/9/9/9/9/3p5/2paK4 w", "4k4/9/2B1B4/9/9/2b1b4/9/9/9/4K4 w",
        "3k5/9/9/9/9/9/9/3K5/9/3k5 b",       "4k4/4n4/9/9/9/9/9/9/4N4/4K4 w",
    };
    for (int bt : {1, 2}) {
        BoardMap map = CreateBoardArray(bt);
        std::vector<Position> positions = xqtest::RandomPositions(600, 11 + bt, bt);
        for (const char* fen : odd) positions.push_back(xqtest::Pos(fen, bt));
        for (const Position& p : positions) {
            // Both sides are listed whatever p.side says, since the generator takes the side as an
            // argument.
            for (Player side : {Player::RED, Player::BLACK}) {
                MoveList plain;
                // The nesting matters: x outside and y inside is the order createMoves has to
                // reproduce.
                for (int x = 0; x < maxX; ++x)
                    for (int y = 0; y < maxY; ++y)
                        if (p.cis[x][y].color == side)
                            for (const auto& m :
                                 CreateCanMoveList2(p.cis[x][y], map, p.cis, bt, side))
                                plain.push_back(m);
                ASSERT_EQ(texts(createMoves(side, bt, map, p.cis)), texts(plain)) << ToFen(p, bt);
            }
        }
    }
}
