/*
 * Checks the placement rules for levels on small positions written as FEN. One test runs a table
 * of positions through PlacementFault and looks for a phrase in the fault it reports, or for no
 * fault at all. The other compares canonical keys of a position, its mirror image and a near copy.
 */
#include <gtest/gtest.h>

#include "ai/placement.h"
#include "tests/support/positions.h"

using XQ::ChessName;
using XQ::Player;
using xqtest::Pos;

namespace {

TEST(LevelPlacement, NamesTheBrokenRule) {
    struct Case {
        const char* fen;
        const char* fault;  // nullptr: keeps every rule
    };
    // The first two cases differ only in red's general: on file 3 it is fine, on file 4 it faces
    // black's along an open file.
    for (Case c : {Case{"4k4/R8/9/8R/9/9/9/9/9/1p1K5 w", nullptr},
                   Case{"4k4/R8/9/8R/9/9/9/9/9/1p2K4 w", "face each other"},
                   Case{"4k4/R8/9/4R4/9/9/9/9/9/1p1K5 w", "take black's general"},
                   Case{"4k4/R8/9/8R/9/9/9/9/9/3K5 w", "nothing but its general"},
                   Case{"4k4/R8/9/8R/9/9/9/9/6K2/1p7 w", "cannot stand on"},
                   Case{"3ak4/R8/9/8R/9/9/9/9/9/1pbK5 w", "BLACK XIANG cannot stand"},
                   Case{"4k4/R8/9/8R/p8/9/9/9/9/3K5 w", nullptr},
                   Case{"4k4/R8/9/8R/1p7/9/9/9/9/3K5 w", "BLACK BING cannot stand"},
                   Case{"4k4/R8/9/8R/9/9/9/9/4R4/1p1K5 w", "too many RED CHE"}}) {
        auto fault = levels::PlacementFault(Pos(c.fen));
        if (!c.fault) {
            EXPECT_FALSE(fault) << c.fen << ": " << *fault;
            continue;
        }
        ASSERT_TRUE(fault) << c.fen;
        EXPECT_NE(fault->find(c.fault), std::string::npos) << c.fen << ": " << *fault;
    }
}

TEST(LevelPlacement, MirrorImagesShareTheirKey) {
    XQ::Position a = Pos("4k4/R8/9/8R/9/9/9/9/9/1p1K5 w");
    // File x becomes 8 - x: the chariots trade edges and red's general goes from 3 to 5.
    XQ::Position mirror = Pos("4k4/8R/9/R8/9/9/9/9/9/5K1p1 w");
    XQ::Position other = Pos("4k4/R8/9/7R1/9/9/9/9/9/1p1K5 w");
    EXPECT_EQ(levels::CanonicalKey(a), levels::CanonicalKey(mirror));
    EXPECT_NE(levels::CanonicalKey(a), levels::CanonicalKey(other));
}

}  // namespace
