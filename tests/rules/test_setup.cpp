/*
 * Board texts run through tables of cases, in two groups. Texts with impossible piece counts go to
 * ParseFen, which must give the exact fault and leave the Position alone, and must take the same
 * text when told TEXT_ONLY. Playable ones are parsed by Pos, must pass PieceSetFault, and then
 * have their warnings compared with PlacementWarnings.
 */
#include <gtest/gtest.h>

#include "rules/fen.h"
#include "rules/setup.h"
#include "tests/support/positions.h"

using namespace XQ;
using xqtest::Pos;

// What no set of pieces holds is refused by the FEN reader, naming the fault; text-only
// reading still takes it.
TEST(Setup, RefusesWhatNoSetOfPiecesCanHold) {
    struct Case {
        const char* fen;
        const char* fault;
    };
    // Counts run over the whole board: the CHE row has eight R around the k and two on the last
    // rank, so 10.
    const Case cases[] = {
        {"4k1p1p/2P6/4k4/9/9/3p5/p4r3/6P2/9/A3K4 w", "BLACK has 2 generals, a set has 1"},
        {"4k4/9/9/9/9/9/9/9/9/9 w", "RED has no general"},
        {"9/9/9/9/9/9/9/9/9/4K4 b", "BLACK has no general"},
        {"RRRRkRRRR/9/9/9/9/9/9/9/9/RR2K4 w", "too many RED CHE: 10, a set has 2"},
        {"4k4/9/9/pppppp3/9/9/9/9/9/4K4 w", "too many BLACK BING: 6, a set has 5"},
        {"3akaa2/9/9/9/9/9/9/9/9/4K4 w", "too many BLACK SHI: 3, a set has 2"},
        {"4k4/9/9/9/9/9/9/NNN6/9/4K4 w", "too many RED MA: 3, a set has 2"},
    };
    for (const Case& c : cases) {
        Position p;
        // NONE is a marker that neither w nor b stands for, so finding it after the failure shows
        // the side was not written.
        p.side = Player::NONE;
        auto err = ParseFen(c.fen, 2, p);
        ASSERT_TRUE(err) << c.fen;
        EXPECT_EQ(err->message, c.fault) << c.fen;
        EXPECT_EQ(p.side, Player::NONE) << "nothing read on failure";
        // This comes after the marker check because a successful read may fill p.
        EXPECT_FALSE(ParseFen(c.fen, 2, p, FenCheck::TEXT_ONLY)) << c.fen;
    }
    Position p;
    EXPECT_FALSE(ParseFen(START_FEN, 2, p));
    EXPECT_FALSE(PieceSetFault(p.cis));
}

// Placements no game reaches but that can be played are named, not refused.
TEST(Setup, WarnsOfPlayableButUnusualPlacements) {
    struct Case {
        const char* fen;
        int boardType;
        std::vector<std::string> warnings;
    };
    // Squares are named column then row, from 0. The A on the eighth rank written is 07 for board
    // type 2 and 02 for type 1, whose rows count from the other end (9 - 7 = 2). Lists are
    // compared whole, so the order of warnings counts.
    const Case cases[] = {
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w", 2, {}},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w", 1, {}},
        {"3k5/9/9/9/9/9/9/A8/9/4K4 w", 2, {"RED SHI on 07, where no game puts it"}},
        {"3k5/9/9/9/9/9/9/A8/9/4K4 w", 1, {"RED SHI on 02, where no game puts it"}},
        {"4k4/4a4/4K4/9/9/9/9/9/9/R8 w", 2, {"RED JIANG on 42, where no game puts it"}},
        {"3k5/9/9/1p7/4B4/9/9/9/9/4K4 w",
         2,
         {"BLACK BING on 13, where no game puts it", "RED XIANG on 44, where no game puts it"}},
        {"3k5/9/9/9/9/9/9/9/9/4K1p2 w", 2, {}},  // a soldier on the last rank is played
        {"4k4/9/9/9/9/9/9/9/9/4K4 w", 2, {"the generals face each other"}},
        {"3k5/9/9/9/9/9/9/9/9/3RK4 w", 2, {"RED, to move, can take the general"}},
    };
    for (const Case& c : cases) {
        Position p = Pos(c.fen, c.boardType);
        EXPECT_FALSE(PieceSetFault(p.cis)) << c.fen;
        EXPECT_EQ(PlacementWarnings(p.cis, p.side, c.boardType), c.warnings)
            << c.fen << " board type " << c.boardType;
    }
}
