/*
 * Checks the attack tests, the mate test and the screening of moves that expose the mover's own
 * general. Small set-ups give the expected answer by hand, while random positions compare the
 * quicker routines with slower ones that should agree. The slow walk goes over every piece and its
 * candidate squares, and the quick answer must name the same first attack. Where moves are tried
 * on a grid, they are undone before the next one, since the move list belongs to the position it
 * was made from.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "rules/check.h"
#include "tests/support/positions.h"

using namespace XQ;
using xqtest::Pos;

namespace {

// Belongs to orientation 2, which goes with it in the calls; tests that also run orientation 1
// build their own map.
const BoardMap MAP = CreateBoardArray(2);

// Names the first attack by side p on the other general as "from -> to", or "none" when there is
// none.
std::string jiang(const std::string& fen, Player p) {
    auto m = CheckJiang(p, MAP, Pos(fen).cis, 2);
    return m ? m->ToString() : "none";
}

// The attack walk read plainly: every attacker's candidates through CheckStep.
std::optional<BoardCoordMove> plainCheckJiang(Player player, const ChessGrid& cis,
                                              const BoardMap& map, int bt) {
    // The order, file by file and top to bottom, matters: the comparison below wants the same
    // first attack and not merely some attack.
    for (int x = 0; x < maxX; ++x)
        for (int y = 0; y < maxY; ++y) {
            const ChessInfo& p = cis[x][y];
            if (p.color != player) continue;
            for (BoardCoord c : CreateCanMoveList(p)) {
                const ChessInfo* t = GetChess(cis, c);
                // Candidates may lie off the board, where GetChess gives null, so t is tested
                // first. CheckStep is then asked only about squares that hold the enemy general.
                if (t && t->name == ChessName::JIANG && t->color != player &&
                    CheckStep(p, *t, map, cis, bt, player))
                    return BoardCoordMove(p.coordinate, c);
            }
        }
    return std::nullopt;
}

}  // namespace

// The soldier at 4 4 stands between the chariot at 4 8 and the general at 4 0 and blocks it. Red's
// general is on file 3, so the generals do not face each other and cannot add an attack of their
// own.
TEST(Check, ChariotOnTheGeneralsFile) {
    EXPECT_EQ(jiang("4k4/9/9/9/9/9/9/9/4R4/3K5 w", Player::RED), "4 8 -> 4 0");
    EXPECT_EQ(jiang("4k4/9/9/9/4p4/9/9/9/4R4/3K5 w", Player::RED), "none");
}

// On an open file each general attacks the other, whichever side is asked; on files 3 and 4
// neither does.
TEST(Check, FacingGeneralsAttackBothWays) {
    EXPECT_EQ(jiang("4k4/9/9/9/9/9/9/9/9/4K4 w", Player::RED), "4 9 -> 4 0");
    EXPECT_EQ(jiang("4k4/9/9/9/9/9/9/9/9/4K4 w", Player::BLACK), "4 0 -> 4 9");
    EXPECT_EQ(jiang("3k5/9/9/9/9/9/9/9/9/4K4 w", Player::RED), "none");
    EXPECT_EQ(jiang("3k5/9/9/9/9/9/9/9/9/4K4 w", Player::BLACK), "none");
}

// Generals face across exactly the squares between them, wherever they stand: the move list,
// the attack test and the first attack agree, both ways.
TEST(Check, FacingGeneralsOutsideThePalaces) {
    struct Case {
        const char* fen;
        bool faces;
    };
    const Case cases[] = {
        {"9/9/9/9/9/9/9/4k4/4A4/R3K4 b", false},  // black's general in red's palace, a screen
        {"4k4/4a4/4K4/9/9/9/9/9/9/R8 w", false},  // red's general in black's palace, a screen
        {"9/9/9/9/9/9/9/4k4/9/R3K4 b", true},     // two squares apart in red's palace
        {"4k4/9/4K4/9/9/9/9/9/9/R8 w", true},
        {"9/9/9/9/4k4/9/9/9/9/R3K4 w", true},  // black's general on its river bank
        {"9/9/9/9/4k4/9/9/4A4/9/R3K4 w", false},
        {"4k4/9/9/9/9/9/9/9/9/4K4 w", true},  // inside the palaces nothing changes
        {"4k4/9/9/9/4p4/9/9/9/9/4K4 w", false},
    };
    for (const Case& c : cases) {
        const ChessGrid g = Pos(c.fen).cis;
        for (Player side : {Player::RED, Player::BLACK}) {
            // Taking the first entry needs a general on both sides, so every position in the table
            // must have them.
            const ChessInfo& them = *GetChessName(Counter(side), ChessName::JIANG, g, 1)[0];
            bool listed = false;
            for (const BoardCoordMove& m : createMoves(side, 2, MAP, g))
                listed = listed || m.state_new == them.coordinate;
            EXPECT_EQ(listed, c.faces) << c.fen << " " << ToString(side);
            EXPECT_EQ(Attacks(side, MAP, g, 2), c.faces) << c.fen << " " << ToString(side);
            EXPECT_EQ(CheckJiang(side, MAP, g, 2).has_value(), c.faces) << c.fen;
            EXPECT_EQ(plainCheckJiang(side, g, MAP, 2).has_value(), c.faces) << c.fen;
        }
    }
}

TEST(Check, OpeningTheFileBetweenTheGeneralsIsCaught) {
    ChessGrid g = Pos("4k4/9/9/9/9/9/9/9/4A4/4K4 w").cis;
    // The advisor's step from 4 8 to 3 7 empties file 4, and the answer is black's attack on red,
    // from 4 0 to 4 9. The move is not taken back, so a caller who needs the old position has to
    // restore it.
    auto m = CheckBeenJiang(Player::RED, MAP, g, 2, BoardCoordMove({4, 8}, {3, 7}));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ToString(), "4 0 -> 4 9");
    EXPECT_EQ(g[3][7].name, ChessName::SHI) << "the move stays made";
}

TEST(Check, SingleAttacker) {
    const std::string fen = "4k4/R8/9/9/9/9/9/9/9/3K4R w";
    ChessGrid g = Pos(fen).cis;
    // From 0 1 the chariot sweeps row 1 and file 0, and the general at 4 0 is on neither.
    EXPECT_FALSE(CheckJiangSingle(Player::RED, MAP, g, 2, {0, 1}));
    EXPECT_FALSE(CheckJiangSingle(Player::RED, MAP, g, 2, {4, 0})) << "not red's piece";
    ChessGrid onFile = Pos("4k4/9/9/9/9/9/9/9/4R4/3K5 w").cis;
    EXPECT_TRUE(CheckJiangSingle(Player::RED, MAP, onFile, 2, {4, 8}));
    ChessGrid noGeneral = Pos("4k4/9/9/9/9/9/9/9/4R4/9 w").cis;
    // The chariot has a clear file to black's general, yet the answer is false because the
    // attacking side has lost its own.
    EXPECT_FALSE(CheckJiangSingle(Player::RED, MAP, noGeneral, 2, {4, 8})) << "red has no general";
}

// In the second position nothing attacks the general at 4 0, but it has nowhere to go: the chariot
// at 3 5 covers 3 0, red's general at 5 9 faces 5 0, and the chariot at 0 1 covers 4 1. In the
// third it can leave for 5 0.
TEST(Check, KillAndBareGeneral) {
    struct Case {
        const char* what;
        const char* fen;
        bool kill;
    };
    const Case cases[] = {
        {"two chariots mate", "4k3R/R8/9/9/9/9/9/9/9/3K5 w", true},
        {"bare general boxed in without check", "4k4/R8/9/9/9/3R5/9/9/9/5K3 w", true},
        {"general escapes sideways", "4k4/9/9/9/9/9/9/9/4R4/3K5 w", false},
        {"opponent has no pieces at all", "9/9/9/9/9/9/9/9/4R4/3K5 w", true},
    };
    for (const Case& c : cases) {
        ChessGrid g = Pos(c.fen).cis;
        const ChessGrid before = g;
        EXPECT_EQ(CheckKill(Player::RED, MAP, g, 2), c.kill) << c.what;
        EXPECT_EQ(ToFen({g, Player::RED}, 2), ToFen({before, Player::RED}, 2)) << "grid restored";
    }
    EXPECT_TRUE(CheckOnly(Player::RED, Pos("4k4/9/9/9/9/9/9/9/9/3K5 w").cis));
    // The one red soldier at 4 6 is enough to turn the answer to false.
    EXPECT_FALSE(CheckOnly(Player::RED, Pos("4k4/9/9/9/9/9/4P4/9/9/3K5 w").cis));
    EXPECT_FALSE(CheckOnly(Player::RED, Pos("4k4/9/9/9/9/9/9/9/9/9 w").cis)) << "general captured";
}

TEST(Check, AttacksAgreesWithThePlainWalkEverywhere) {
    for (int bt : {1, 2}) {
        BoardMap map = CreateBoardArray(bt);
        for (const Position& p : xqtest::RandomPositions(800, 5 + bt, bt)) {
            ChessGrid g = p.cis;
            for (const BoardCoordMove& m : createMoves(p.side, bt, map, g)) {
                // The move is undone when this object goes out of scope, so the next move starts
                // from the same position.
                ScopedMove made(g, m);
                // Both sides are asked after the move, which also covers positions where the mover
                // has left its own general attacked.
                for (Player side : {Player::RED, Player::BLACK}) {
                    auto plain = plainCheckJiang(side, g, map, bt);
                    auto fast = CheckJiang(side, map, g, bt);
                    ASSERT_EQ(fast.has_value(), plain.has_value()) << ToFen({g, side}, bt);
                    if (fast) {
                        ASSERT_EQ(*fast, *plain);
                    }
                }
            }
        }
    }
}

// Perft's leaf tests must give AttacksGeneral's answer move for move, from every position where
// the mover's general is not attacked: a move ExposureOf does not flag leaves it unattacked, and
// AttackedAfter, looking only where a move touched the lines and legs through the general, is
// right for every move that leaves the general standing. Set-ups add the pins a playout rarely
// holds: a chariot's, a cannon's (the screen leaving, a piece stepping along the file, a second
// screen arriving), the facing generals', a horse's leg and an elephant's eye, each on both
// orientations.
TEST(Check, LeafTestsAgreeWithTheWholeTestMoveForMove) {
    const char* pins[] = {
        "3k5/9/9/9/9/9/9/3r5/3N5/3K5 w", "4k4/9/9/4c4/9/4P4/9/9/4N4/4K4 w",
        "4k4/9/9/9/4c4/9/9/9/9/3RK4 w",  "4k4/9/9/9/9/9/9/9/4A4/4K4 w",
        "3k5/9/9/9/9/9/9/9/2nA5/4K4 w",  "3k5/9/2b6/3P5/4K4/9/9/9/9/9 w",
        "4k4/9/9/9/9/4K4/4N4/9/9/4r4 w", "2b1k4/9/9/9/4c4/9/9/2B1B4/9/2C1K4 b",
    };
    size_t illegal = 0, legal = 0, unflagged = 0;
    for (int bt : {1, 2}) {
        BoardMap map = CreateBoardArray(bt);
        std::vector<Position> positions = xqtest::RandomPositions(800, 31 + bt, bt);
        for (const char* fen : pins) positions.push_back(Pos(fen, bt));
        // Each position is used with either side as the mover, whatever side its FEN names.
        for (const Position& p : positions)
            for (Player mover : {Player::RED, Player::BLACK}) {
                PieceList gs = GetChessName(mover, ChessName::JIANG, p.cis, 2);
                // Asking for up to two generals tells one from several, and a side without exactly
                // one is skipped.
                if (gs.size() != 1) continue;
                const ChessInfo g = *gs[0];
                // The leaf tests assume a general that is not attacked before the move, so other
                // positions do not count.
                if (AttacksGeneral(Counter(mover), g, map, p.cis, bt)) continue;
                ChessGrid cis = p.cis;
                // Worked out once, before any move is made, and then used for all of this side's
                // moves.
                const Exposure exposure = ExposureOf(mover, g, map, cis);
                for (const BoardCoordMove& m : createMoves(mover, bt, map, cis)) {
                    // Once the general itself moves, g no longer names its square and the
                    // comparison below would not apply. Such a move only has to be flagged.
                    if (m.state_old == g.coordinate) {
                        ASSERT_TRUE(exposure.Touches(m)) << "the general's own move";
                        continue;
                    }
                    ScopedMove made(cis, m);
                    const bool whole = AttacksGeneral(Counter(mover), g, map, cis, bt);
                    // The flag works one way: an unflagged move must leave the general unattacked,
                    // while a flagged one may turn out either way.
                    if (!exposure.Touches(m)) {
                        ASSERT_FALSE(whole) << ToFen({cis, mover}, bt) << " after " << m.ToString();
                        ++unflagged;
                    }
                    ASSERT_EQ(AttackedAfter(mover, g, m, map, cis, bt), whole)
                        << ToFen({cis, mover}, bt) << " after " << m.ToString();
                    ++(whole ? illegal : legal);
                }
            }
    }
    // Flagging every move would pass all the checks above, so a good share of the legal moves has
    // to go unflagged. The two limits after this one make sure that enough moves of both kinds
    // were seen.
    EXPECT_GT(unflagged, legal / 2);
    EXPECT_GT(illegal, 100u);
    EXPECT_GT(legal, 10000u);
}

TEST(Check, ScreeningDropsEveryMoveThatGivesTheGeneralAway) {
    // Red's general at 4 9 is not attacked but has no good step: the chariots at 3 5 and 5 5 cover
    // 3 9 and 5 9, and the horse at 6 7 reaches 4 8. The list may therefore end up empty without a
    // check.
    ChessGrid g = Pos("5k3/9/9/9/9/3r1r3/9/6n2/9/4K4 w").cis;
    MoveList moves = createMoves(Player::RED, 2, MAP, g);
    ASSERT_EQ(moves.size(), 3u);
    removeSongJiang(Player::RED, g, MAP, 2, moves);
    EXPECT_TRUE(moves.empty());
}

TEST(Check, ScreeningKeepsOrderAndNeverKeepsASelfCheck) {
    for (const Position& p : xqtest::RandomPositions(120, 3)) {
        ChessGrid g = p.cis;
        MoveList all = createMoves(p.side, 2, MAP, g);
        MoveList kept = all;
        removeSongJiang(p.side, g, MAP, 2, kept);
        ASSERT_EQ(ToFen({g, p.side}, 2), ToFen(p, 2)) << "grid restored";
        MoveList legal = LegalMoves(p.side, g, MAP, 2);
        // Screening must not empty the list while a legal move exists. It is not required to keep
        // all of them, only to keep none that is illegal.
        if (!legal.empty()) {
            ASSERT_FALSE(kept.empty()) << ToFen(p, 2);
        }
        auto it = all.begin();
        for (const BoardCoordMove& m : kept) {
            // Each search starts where the last one ended, so a kept move that is out of order is
            // not found.
            it = std::find(it, all.end(), m);
            ASSERT_NE(it, all.end()) << "a subsequence of the input";
            ASSERT_NE(std::find(legal.begin(), legal.end(), m), legal.end()) << m.ToString();
        }
    }
}
