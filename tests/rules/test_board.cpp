/*
 * Checks the board primitives that move generation and search build on: reading squares, listing
 * pieces, coordinate arithmetic, and making and taking back a move. Squares are addressed as
 * [x][y], with x from 0 to 8 and y from 0 to 9, and the FEN's first row is y = 0. Most tests start
 * from a position parsed by Pos and work on its grid, which MoveTemp and MoveBack change in place.
 */
#include <gtest/gtest.h>

#include "rules/board.h"
#include "rules/movegen.h"
#include "tests/support/positions.h"

using namespace XQ;
using xqtest::Pos;

TEST(Board, CounterSwapsSidesAndNoneStaysNone) {
    EXPECT_EQ(Counter(Player::RED), Player::BLACK);
    EXPECT_EQ(Counter(Player::BLACK), Player::RED);
    EXPECT_EQ(Counter(Player::NONE), Player::NONE);
}

TEST(Board, GetChessAnswersNoneOffTheBoard) {
    ChessGrid g = Pos(std::string(START_FEN)).cis;
    for (BoardCoord c : {BoardCoord{-1, 0}, BoardCoord{9, 0}, BoardCoord{0, -1}, BoardCoord{0, 10}})
        EXPECT_EQ(GetChess(g, c), nullptr) << c.ToString();
    EXPECT_EQ(GetChess(g, {0, 0})->ToString(), "BLACK CHE 0 0");
    EXPECT_EQ(GetChess(g, {8, 9})->ToString(), "RED CHE 8 9");
}

// The scan runs down each file before going to the next, so red's soldiers come in order of x: 0,
// 2, 4 and so on. Asking for more than there are returns the five found. The pointers lead into g
// and are good only as long as g lives.
TEST(Board, GetChessNameScansFileByFileAndStopsAtNum) {
    ChessGrid g = Pos(std::string(START_FEN)).cis;
    PieceList two = GetChessName(Player::RED, ChessName::BING, g, 2);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0]->coordinate, (BoardCoord{0, 6}));
    EXPECT_EQ(two[1]->coordinate, (BoardCoord{2, 6}));
    EXPECT_EQ(GetChessName(Player::RED, ChessName::BING, g, 10).size(), 5);
    EXPECT_EQ(two[0], &g[0][6]) << "the grid's own records, not copies";
    ChessGrid bare = Pos("4k4/9/9/9/9/9/9/9/9/4K4 w").cis;
    EXPECT_TRUE(GetChessName(Player::RED, ChessName::PAO, bare, 1).empty());
}

// A curve is an exact non-zero diagonal and a line has exactly one zero part, so a horse's step
// (2, 1) and the zero vector are neither.
TEST(Board, CoordinateArithmetic) {
    EXPECT_TRUE(BoardCoord(3, -3).IsCurve());
    EXPECT_FALSE(BoardCoord(0, 0).IsCurve());
    EXPECT_FALSE(BoardCoord(0, 0).IsLine());
    EXPECT_TRUE(BoardCoord(0, 5).IsLine());
    EXPECT_FALSE(BoardCoord(2, 1).IsLine());
    EXPECT_FALSE(BoardCoord(2, 1).IsCurve());
    EXPECT_EQ(BoardCoord(0, -7).GetLength(), 7);
    EXPECT_EQ(BoardCoord(0, -7).Direction(), BoardCoord(0, -1));
    EXPECT_EQ(BoardCoord(2, 3) - BoardCoord(5, 1), BoardCoord(-3, 2));
    EXPECT_EQ(BoardCoord(2, 3) * 3, BoardCoord(6, 9));
    EXPECT_EQ(BoardCoord().ToString(), "-1 -1");
    EXPECT_EQ(BoardCoordMove({4, 9}, {4, 8}).ToString(), "4 9 -> 4 8");
}

TEST(Board, MoveKeepsItsOwnCoordinates) {
    BoardCoord o{1, 2}, n{1, 5};
    BoardCoordMove m(o, n);
    o.x = 7;
    n.y = 0;
    EXPECT_EQ(m.ToString(), "1 2 -> 1 5");
}

// The moves are listed once, from the untouched grid, so each later move relies on the one before
// being fully undone.
TEST(Board, MakeAndUnmakeRestoreEverySquare) {
    for (const Position& p : xqtest::RandomPositions(40, 7)) {
        ChessGrid g = p.cis;
        BoardMap map = CreateBoardArray(2);
        for (const BoardCoordMove& m : createMoves(p.side, 2, map, g)) {
            // Both squares are copied before the move overwrites them; MoveBack needs c1 for the
            // mover and c2 for what stood on the target, which may be empty.
            ChessInfo c1 = g[m.state_old.x][m.state_old.y].Copy();
            ChessInfo c2 = g[m.state_new.x][m.state_new.y].Copy();
            MoveTemp(m.state_old, m.state_new, g);
            EXPECT_TRUE(g[m.state_old.x][m.state_old.y].IsEmpty());
            EXPECT_EQ(g[m.state_new.x][m.state_new.y].name, c1.name);
            MoveBack(c1, c2, g);
            for (int x = 0; x < maxX; ++x)
                for (int y = 0; y < maxY; ++y) {
                    ASSERT_EQ(g[x][y].name, p.cis[x][y].name);
                    ASSERT_EQ(g[x][y].color, p.cis[x][y].color);
                    // A record's stored coordinate must match its square again, not just its
                    // piece.
                    ASSERT_EQ(g[x][y].coordinate, BoardCoord(x, y));
                }
        }
    }
}

// Copy does not carry the state over: 0 becomes 1, while the name is kept.
TEST(Board, CopyOfACapturedRecordIsOnTheBoard) {
    ChessInfo c;
    c.state = 0;
    c.name = ChessName::MA;
    EXPECT_EQ(c.Copy().state, 1);
    EXPECT_EQ(c.Copy().name, ChessName::MA);
}

// Type 1 puts red at the low y side and type 2 at the high one; the river runs between y = 4 and y
// = 5.
TEST(Board, TerritoryMapFollowsTheOrientation) {
    BoardMap one = CreateBoardArray(1), two = CreateBoardArray(2);
    EXPECT_EQ(one[0][0], Player::RED);
    EXPECT_EQ(one[0][5], Player::BLACK);
    EXPECT_EQ(two[0][4], Player::BLACK);
    EXPECT_EQ(two[8][5], Player::RED);
}
