#include <gtest/gtest.h>

#include "rules/check.h"
#include "rules/perft.h"
#include "tests/support/positions.h"

using namespace XQ;

// Node counts published on the Chess Programming Wiki page "Chinese Chess Perft Results"
// (chessprogramming.org/Chinese_Chess_Perft_Results), positions 1 to 9; the depths are those a
// sanitizer build finishes in seconds. The same counts appear in the perft suites of public
// Xiangqi engines.
TEST(Perft, PublishedCounts) {
    struct Case {
        const char* fen;
        std::vector<uint64_t> counts;  // depth 1, 2, ...
    };
    const Case cases[] = {
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w", {44, 1920, 79666}},
        {"r1ba1a3/4kn3/2n1b4/pNp1p1p1p/4c4/6P2/P1P2R2P/1CcC5/9/2BAKAB2 w", {38, 1128, 43929}},
        {"1cbak4/9/n2a5/2p1p3p/5cp2/2n2N3/6PCP/3AB4/2C6/3A1K1N1 w", {7, 281, 8620, 326201}},
        {"5a3/3k5/3aR4/9/5r3/5n3/9/3A1A3/5K3/2BC2B2 w", {25, 424, 9850, 202884}},
        {"CRN1k1b2/3ca4/4ba3/9/2nr5/9/9/4B4/4A4/4KA3 w", {28, 516, 14808, 395483}},
        {"R1N1k1b2/9/3aba3/9/2nr5/2B6/9/4B4/4A4/4KA3 w", {21, 364, 7626, 162837}},
        {"C1nNk4/9/9/9/9/9/n1pp5/B3C4/9/3A1K3 w", {28, 222, 6241, 64971}},
        {"4ka3/4a4/9/9/4N4/p8/9/4C3c/7n1/2BK5 w", {23, 345, 8124, 149272}},
        {"2b1ka3/9/b3N4/4n4/9/9/9/4C4/2p6/2BK5 w", {21, 195, 3883, 48060}},
    };
    for (const Case& c : cases)
        for (int bt : {1, 2}) {
            Position p = xqtest::Pos(c.fen, bt);
            for (size_t d = 0; d < c.counts.size(); ++d)
                EXPECT_EQ(Perft(p, static_cast<int>(d + 1), bt), c.counts[d])
                    << c.fen << " depth " << d + 1;
        }
}

TEST(Perft, DivideSumsToTheTotalInListOrder) {
    Position p = xqtest::Pos(std::string(START_FEN));
    auto parts = PerftDivide(p, 2, 2);
    ASSERT_EQ(parts.size(), 44u);
    uint64_t total = 0;
    for (auto& [m, n] : parts) total += n;
    EXPECT_EQ(total, 1920u);
    EXPECT_EQ(Perft(p, 0, 2), 1u);
}

// Perft's tracked-general legality test against the plain createMoves + CheckBeenJiang reading.
// Set-up positions join the random ones: generals out of their palaces, a horse's leg, an
// elephant's eye and a cannon's screen beside the general.
TEST(Perft, AgreesWithThePlainReadingOnRandomPositions) {
    for (int bt : {1, 2}) {
        BoardMap map = CreateBoardArray(bt);
        std::vector<Position> positions = xqtest::RandomPositions(150, 21 + bt, bt);
        for (const char* fen : {"9/9/9/9/9/9/9/4k4/4A4/R3K4 b", "4k4/4a4/4K4/9/9/9/9/9/9/R8 w",
                                "9/9/9/9/4k4/9/9/4A4/9/R3K4 w", "3k5/9/9/9/9/9/9/9/2nA5/4K4 w",
                                "3k5/9/2b6/3P5/4K4/9/9/9/9/9 w", "4k4/9/9/9/4c4/9/9/R8/9/4K4 w",
                                "4k4/9/9/4c4/9/4P4/9/9/4N4/4K4 w", "4k4/9/9/9/4c4/9/9/9/9/3RK4 w"})
            positions.push_back(xqtest::Pos(fen, bt));
        for (const Position& p : positions) {
            uint64_t plain = 0;
            for (const BoardCoordMove& m : createMoves(p.side, bt, map, p.cis)) {
                ChessGrid g = p.cis;
                if (CheckBeenJiang(p.side, map, g, bt, m)) continue;
                for (const BoardCoordMove& r : createMoves(Counter(p.side), bt, map, g)) {
                    ChessGrid h = g;
                    if (!CheckBeenJiang(Counter(p.side), map, h, bt, r)) ++plain;
                }
            }
            ASSERT_EQ(Perft(p, 2, bt), plain) << ToFen(p, bt);
        }
    }
}
