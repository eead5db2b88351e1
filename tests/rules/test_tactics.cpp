/*
 * Positions with red as the attacker check how finishing patterns are recognised. GetTypes gets
 * the board after red's move and must give both the Kill flag and the exact list of effect names.
 * GetMode and GetModeLow are asked about one named pattern at a time, and the tables pin where the
 * two differ.
 */
#include <gtest/gtest.h>

#include "rules/tactics.h"
#include "tests/support/positions.h"

using namespace XQ;
using xqtest::Pos;

namespace {
// Shared by all the tests and built for 2, the same value each call passes along with it.
const BoardMap MAP = CreateBoardArray(2);
}

TEST(Tactics, GetTypesTable) {
    struct Case {
        const char* what;
        const char* fen;  // the position after red's move
        ChessName moved;
        bool kill;
        std::vector<std::string> list;
    };
    // Kill and list are separate results: a bare general gives Kill with an empty list. In the
    // answered check the general can still step to column 5, as column 3 faces red's general. In
    // the KunBi row nothing gives check, but chariots hold row 1 and column 3 and red's general
    // holds column 5, so no step is left.
    const Case cases[] = {
        {"quiet opening move",
         "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR w",
         ChessName::PAO,
         false,
         {}},
        {"last defender taken, bare general still free",
         "4k4/9/9/9/9/9/9/9/9/3K5 w",
         ChessName::CHE,
         true,
         {}},
        {"chariot check that can be answered",
         "4k4/9/9/9/9/p8/9/9/4R4/3K5 w",
         ChessName::CHE,
         false,
         {"JiangJun"}},
        {"staggered chariots mate",
         "4k3R/R8/9/9/9/9/9/9/9/3K5 w",
         ChessName::CHE,
         true,
         {"ShuangJuCuo", "JueSha"}},
        {"stacked cannons mate",
         "3aka3/9/9/9/9/4C4/9/4C4/9/3K5 w",
         ChessName::PAO,
         true,
         {"ShuangPao", "JueSha"}},
        {"one cannon checks",
         "3aka3/9/9/9/4p4/4C4/9/9/9/3K5 w",
         ChessName::PAO,
         false,
         {"JiangJun"}},
        {"no safe move without check",
         "4k4/R8/9/9/9/3R5/9/9/9/5K3 w",
         ChessName::CHE,
         true,
         {"KunBi"}},
    };
    for (const Case& c : cases) {
        const Position p = Pos(c.fen);
        EffectInfo e = GetTypes(Player::RED, p.cis, MAP, 2, c.moved);
        EXPECT_EQ(e.Kill, c.kill) << c.what;
        EXPECT_EQ(e.list, c.list) << c.what;
    }
}

TEST(Tactics, PatternsWithoutTheOpposingGeneralAreTrue) {
    // There is no black general here, and even a name that is no pattern gives true, so callers
    // cannot read true as a pattern found.
    const ChessGrid g = Pos("9/9/9/9/9/9/9/9/4R4/3K5 w").cis;
    for (const char* t : {"ShuangPao", "ShuangJuCuo", "anything"}) {
        EXPECT_TRUE(GetMode(Player::RED, g, MAP, 2, t)) << t;
        EXPECT_TRUE(GetModeLow(Player::RED, g, MAP, 2, t)) << t;
    }
}

TEST(Tactics, CannonPatterns) {
    struct Case {
        const char* what;
        const char* fen;
        bool mode, low;
    };
    // Neither function implies the other: a lone facing cannon with a second one elsewhere passes
    // only GetModeLow, while a front cannon next to the general passes only GetMode.
    const Case cases[] = {
        {"stacked on the file", "4k4/9/9/9/9/4C4/9/4C4/9/3K5 w", true, true},
        {"stacked with a piece in between", "4k4/9/4p4/9/9/4C4/9/4C4/9/3K5 w", false, false},
        {"one facing with room, the other elsewhere", "4k4/9/9/9/9/4C4/9/9/9/C2K5 w", false, true},
        {"front cannon adjacent: the rear one sees it as a blocker",
         "4k4/4C4/9/9/9/9/9/4C4/9/3K5 w", true, false},
        {"adjacent cannon alone leaves it to the other", "4k4/4C4/9/9/9/9/9/9/9/C2K5 w", false,
         false},
        {"a single cannon", "4k4/9/9/9/9/4C4/9/9/9/3K5 w", false, false},
    };
    for (const Case& c : cases) {
        const ChessGrid g = Pos(c.fen).cis;
        EXPECT_EQ(GetMode(Player::RED, g, MAP, 2, SHUANGPAO), c.mode) << c.what;
        EXPECT_EQ(GetModeLow(Player::RED, g, MAP, 2, SHUANGPAO), c.low) << c.what;
    }
    // The stacked cannons that satisfy SHUANGPAO above must not satisfy the chariot pattern.
    EXPECT_FALSE(
        GetModeLow(Player::RED, Pos("4k4/9/9/9/9/4C4/9/4C4/9/3K5 w").cis, MAP, 2, SHUANGJUCUO));
}
