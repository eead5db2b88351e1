/*
 * Moves are turned into Chinese notation and ICCS text and read back. The writers need a move that
 * fits the position, and the parsers search the position for the piece meant and accept only a
 * legal move of the side to move. The tests draw on one table of named positions, so an entry
 * changed there affects several of them. Position, move and board type have to agree in every
 * call.
 */
#include <gtest/gtest.h>

#include "rules/notation.h"
#include "rules/outcome.h"
#include "tests/support/positions.h"

using namespace XQ;
using xqtest::Pos;

namespace {

// Positions with pieces of a kind sharing a file, both colours, both orientations.
struct Fixture {
    // Key for fixture(), matched exactly; if two entries shared a name, the first would be
    // returned.
    const char* what;
    const char* fen;
    int boardType;
};
// Apart from the opening, the generals stand on different files, so a piece can leave its file
// without exposing them to each other.
const Fixture FIXTURES[] = {
    {"start, red", "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w", 2},
    {"start, black", "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b", 2},
    {"start, red, board type 1", "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w",
     1},
    {"two red chariots on a file", "3k5/9/9/9/9/4R4/9/4R4/9/4K4 w", 2},
    {"two black chariots on a file", "4k4/9/3r5/9/3r5/9/9/9/9/5K3 b", 2},
    {"three black soldiers on a file", "3k5/9/9/9/9/2p6/2p6/2p6/9/4K4 b", 2},
    {"three red soldiers on a file", "3k5/9/6P2/6P2/6P2/9/9/9/9/4K4 w", 2},
    {"red soldiers doubled on two files", "3k5/9/9/P1P6/P1P6/9/9/9/9/4K4 w", 2},
    {"four black soldiers on a file", "3k5/9/9/9/9/p8/p8/p8/p8/4K4 b", 2},
    {"two red advisors on a file", "3k5/9/9/9/9/9/9/3A5/9/3AK4 w", 2},
    {"two black horses on a file, board type 1", "3k5/9/9/9/9/1n7/9/1n7/9/4K4 b", 1},
};

const Fixture& fixture(const char* what) {
    for (const Fixture& f : FIXTURES)
        if (std::string(f.what) == what) return f;
    // A mistyped name ends the test with that name instead of quietly running it on another
    // position.
    throw std::runtime_error(what);
}

}  // namespace

TEST(Notation, WritesTheMovesPlayersWrite) {
    struct Case {
        const char* fixture;
        BoardCoordMove move;
        // Each side counts files from its own right: with x = 7, red writes 9 - 7 = 2 as 二 and
        // black writes 7 + 1 = 8. The last character is a number of steps for a straight advance
        // or retreat, and the destination file for sideways moves and for horses, elephants and
        // advisors.
        const char* chinese;
        // The letter is a plus x, and the digit counts from red's back row: 9 - y for board type
        // 2, y itself for type 1. So 7 7 and 7 2 are both h2, each on its own board.
        const char* iccs;
    };
    // Pieces sharing a file are told apart from the front, which for black on board type 2 is the
    // higher y. Four soldiers on y 5 to 8 are numbered 1 at y = 8 through 4 at y = 5. When two
    // files hold doubled soldiers, the file replaces the piece name, as in 前九进一.
    const Case cases[] = {
        {"start, red", {{7, 7}, {4, 7}}, "炮二平五", "h2e2"},
        {"start, red", {{7, 9}, {6, 7}}, "马二进三", "h0g2"},
        {"start, red", {{6, 9}, {4, 7}}, "相三进五", "g0e2"},
        {"start, red", {{5, 9}, {4, 8}}, "仕四进五", "f0e1"},
        {"start, red", {{8, 9}, {8, 8}}, "车一进一", "i0i1"},
        {"start, red", {{2, 6}, {2, 5}}, "兵七进一", "c3c4"},
        {"start, black", {{7, 0}, {6, 2}}, "马8进7", "h9g7"},
        {"start, black", {{7, 2}, {4, 2}}, "炮8平5", "h7e7"},
        {"start, black", {{2, 3}, {2, 4}}, "卒3进1", "c6c5"},
        {"start, black", {{4, 0}, {4, 1}}, "将5进1", "e9e8"},
        {"start, red, board type 1", {{7, 2}, {4, 2}}, "炮二平五", "h2e2"},
        {"two red chariots on a file", {{4, 5}, {4, 1}}, "前车进四", "e4e8"},
        {"two red chariots on a file", {{4, 7}, {4, 6}}, "后车进一", "e2e3"},
        {"two red chariots on a file", {{4, 7}, {0, 7}}, "后车平九", "e2a2"},
        {"two red chariots on a file", {{4, 5}, {4, 6}}, "前车退一", "e4e3"},
        {"two black chariots on a file", {{3, 4}, {3, 8}}, "前车进4", "d5d1"},
        {"two black chariots on a file", {{3, 2}, {3, 1}}, "后车退1", "d7d8"},
        {"three black soldiers on a file", {{2, 7}, {2, 8}}, "前卒进1", "c2c1"},
        {"three black soldiers on a file", {{2, 6}, {1, 6}}, "中卒平2", "c3b3"},
        {"three black soldiers on a file", {{2, 5}, {3, 5}}, "后卒平4", "c4d4"},
        {"three red soldiers on a file", {{6, 2}, {6, 1}}, "前兵进一", "g7g8"},
        {"three red soldiers on a file", {{6, 3}, {5, 3}}, "中兵平四", "g6f6"},
        {"three red soldiers on a file", {{6, 4}, {7, 4}}, "后兵平二", "g5h5"},
        {"red soldiers doubled on two files", {{0, 3}, {0, 2}}, "前九进一", "a6a7"},
        {"red soldiers doubled on two files", {{2, 4}, {3, 4}}, "后七平六", "c5d5"},
        {"four black soldiers on a file", {{0, 8}, {0, 9}}, "1卒进1", "a1a0"},
        {"four black soldiers on a file", {{0, 7}, {1, 7}}, "2卒平2", "a2b2"},
        {"four black soldiers on a file", {{0, 5}, {1, 5}}, "4卒平2", "a4b4"},
        {"two red advisors on a file", {{3, 9}, {4, 8}}, "后仕进五", "d0e1"},
        {"two red advisors on a file", {{3, 7}, {4, 8}}, "前仕退五", "d2e1"},
        {"two black horses on a file, board type 1", {{1, 2}, {2, 0}}, "前马进3", "b2c0"},
        {"two black horses on a file, board type 1", {{1, 4}, {0, 6}}, "后马退1", "b4a6"},
    };
    for (const Case& c : cases) {
        const Fixture& f = fixture(c.fixture);
        const Position p = Pos(f.fen, f.boardType);
        EXPECT_EQ(ToChinese(p, c.move, f.boardType), c.chinese) << c.fixture;
        EXPECT_EQ(ToIccs(c.move, f.boardType), c.iccs) << c.fixture;
        BoardCoordMove read;
        auto err = ParseChinese(p, c.chinese, f.boardType, read);
        // err->message is evaluated only when the check fails, and then err holds an error, so the
        // access is valid.
        EXPECT_FALSE(err) << c.chinese << ": " << err->message;
        EXPECT_EQ(read, c.move) << c.chinese;
    }
}

// Every legal move of every fixture survives the trip through both notations.
TEST(Notation, EveryLegalMoveRoundTrips) {
    for (const Fixture& f : FIXTURES) {
        const Position p = Pos(f.fen, f.boardType);
        const BoardMap map = CreateBoardArray(f.boardType);
        // The moves come from LegalMoves and not createMoves, because the parsers refuse a move
        // that leaves the general attacked.
        for (const BoardCoordMove& m : LegalMoves(p.side, p.cis, map, f.boardType)) {
            const std::string chinese = ToChinese(p, m, f.boardType);
            const std::string iccs = ToIccs(m, f.boardType);
            BoardCoordMove a, b;
            auto errA = ParseChinese(p, chinese, f.boardType, a);
            auto errB = ParseIccs(p, iccs, f.boardType, b);
            // Stopping here keeps a and b from being compared when a parser has not filled them
            // in.
            ASSERT_FALSE(errA) << f.what << " " << chinese << ": " << errA->message;
            ASSERT_FALSE(errB) << f.what << " " << iccs << ": " << errB->message;
            EXPECT_EQ(a, m) << f.what << " " << chinese;
            EXPECT_EQ(b, m) << f.what << " " << iccs;
        }
    }
}

TEST(Notation, ReadsTraditionalFormsAndNumerals) {
    const Position red = Pos(fixture("start, red").fen);
    const Position black = Pos(fixture("start, black").fen);
    struct Case {
        // Points at the positions above, which must outlive the table.
        const Position* p;
        const char* text;
        BoardCoordMove move;
    };
    // The rows mix traditional characters, ordinary digits used for red, full-width digits and
    // spaces between characters; all must give the same move as the standard spelling.
    const Case cases[] = {
        {&red, "砲二平五", {{7, 7}, {4, 7}}},    {&red, "傌二進三", {{7, 9}, {6, 7}}},
        {&red, "俥1進1", {{8, 9}, {8, 8}}},      {&black, "馬８進７", {{7, 0}, {6, 2}}},
        {&black, "包 8 平 5", {{7, 2}, {4, 2}}},
    };
    for (const Case& c : cases) {
        BoardCoordMove m;
        auto err = ParseChinese(*c.p, c.text, 2, m);
        ASSERT_FALSE(err) << c.text << ": " << err->message;
        EXPECT_EQ(m, c.move) << c.text;
    }
    BoardCoordMove m;
    ASSERT_FALSE(ParseIccs(red, "H2-E2", 2, m));
    EXPECT_EQ(m, BoardCoordMove({7, 7}, {4, 7}));
}

TEST(Notation, RefusesIllegalOrAmbiguousTextSayingWhy) {
    struct Case {
        const char* fixture;
        const char* text;
        const char* why;
    };
    // Most rows are well formed and fail on the position. 车一平二 runs into red's own horse, and 马二进四
    // would go from 7 9 to 5 8 but its leg on 6 9 is taken by an elephant. a9 holds a chariot, but
    // a black one.
    const Case cases[] = {
        {"two red chariots on a file", "车五进一", "ambiguous"},
        {"two red chariots on a file", "车五平四", "ambiguous"},
        {"start, red", "车一平二", "not a legal move of RED"},
        {"start, red", "马二进四", "not a legal move of RED"},
        {"start, red", "车五进一", "no RED CHE on file 五"},
        {"start, red", "前车进一", "no two RED CHE on one file"},
        {"start, red", "炮二平五五", "not four characters"},
        {"start, red", "炮X平五", "'X' is not a file"},
        {"start, red", "炮二走五", "not 进, 退 or 平"},
        {"red soldiers doubled on two files", "前兵进一", "more than one file"},
        {"two red chariots on a file", "中车进一", "does not pick one of 2"},
        {"start, red", "h2e3", "not a legal move of RED"},
        {"start, red", "a9a8", "no RED piece on a9"},
        {"start, red", "z2e2", "not ICCS"},
    };
    for (const Case& c : cases) {
        const Fixture& f = fixture(c.fixture);
        const Position p = Pos(f.fen, f.boardType);
        // A start value that is no real move lets the last check notice whether a failed parse
        // wrote to m.
        BoardCoordMove m{{0, 0}, {0, 0}};
        // z2e2 is sent to the ICCS parser by name, so that its error is the one tested whatever
        // IsIccsText makes of it.
        auto err = IsIccsText(c.text) || std::string(c.text) == "z2e2"
                       ? ParseIccs(p, c.text, f.boardType, m)
                       : ParseChinese(p, c.text, f.boardType, m);
        ASSERT_TRUE(err) << c.text;
        EXPECT_NE(err->message.find(c.why), std::string::npos) << c.text << ": " << err->message;
        EXPECT_EQ(m, BoardCoordMove({0, 0}, {0, 0})) << "nothing written on failure";
    }
}
