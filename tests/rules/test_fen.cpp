/*
 * FEN text is read and written under both board orientations, and malformed text must be refused
 * with an exact message. ParseFen returns a result that is empty on success, so good input is
 * asserted with ASSERT_FALSE. Squares are cis[x][y], and the board type decides at which end of y
 * the first FEN row lands.
 */
#include <gtest/gtest.h>

#include "rules/fen.h"

using namespace XQ;

TEST(Fen, ReadsBothOrientations) {
    Position two, one;
    ASSERT_FALSE(ParseFen(START_FEN, 2, two));
    ASSERT_FALSE(ParseFen(START_FEN, 1, one));
    EXPECT_EQ(two.cis[4][0].name, ChessName::JIANG);
    EXPECT_EQ(two.cis[4][0].color, Player::BLACK);
    EXPECT_EQ(two.cis[4][9].color, Player::RED);
    EXPECT_EQ(one.cis[4][0].color, Player::RED);
    // Board type 1 flips the rows: the third FEN row, index 2, lands on y = 9 - 2 = 7, so this is
    // black's cannon.
    EXPECT_EQ(one.cis[1][7].name, ChessName::PAO);
    EXPECT_EQ(two.side, Player::RED);
    EXPECT_EQ(ToFen(two, 2), "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w");
    EXPECT_EQ(ToFen(one, 1), ToFen(two, 2));
}

TEST(Fen, AcceptsAlternativeLettersAndSides) {
    Position p;
    ASSERT_FALSE(ParseFen("rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR b", 2, p));
    EXPECT_EQ(p.side, Player::BLACK);
    EXPECT_EQ(p.cis[1][0].name, ChessName::MA);
    EXPECT_EQ(p.cis[2][9].name, ChessName::XIANG);
    ASSERT_FALSE(ParseFen("4k4/9/9/9/9/9/9/9/9/4K4 r", 2, p));
    EXPECT_EQ(p.side, Player::RED);
}

TEST(Fen, RefusesMalformedTextSayingWhy) {
    struct Case {
        const char* fen;
        const char* message;
    };
    // Rows are counted from 1. Empty text is one row of zero files, so its row error comes before
    // the count of rows.
    const Case cases[] = {
        {"4k4/9/9/9/9/9/9/9/9 w", "expected 10 rows, found 9"},
        {"4k4/9/9/9/9/9/9/9/9/4K4/9 w", "more than 10 rows"},
        {"4k4/9/9/9/9/9/9/9/8/4K4 w", "row 9 has 8 files, expected 9"},
        {"4k5/9/9/9/9/9/9/9/9/4K4 w", "row 1 is longer than 9 files"},
        {"4k4/9/9/9/9/9/9/9/9/4X4 w", "row 10: unknown character 'X'"},
        {"4k4/9/9/9/9/9/9/9/9/4K4 x", "side to move must be w, r or b, not 'x'"},
        {"", "row 1 has 0 files, expected 9"},
    };
    for (const Case& c : cases) {
        Position p;
        auto err = ParseFen(c.fen, 2, p);
        ASSERT_TRUE(err) << c.fen;
        EXPECT_EQ(err->message, c.message) << c.fen;
    }
}
