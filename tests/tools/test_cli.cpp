/*
 * Builds command lines from Cli(), has RunCommand run them, and compares the exit code and printed
 * text with fixed expectations. Exit code 0 stands for an answer, 1 for a move text that fits no
 * single legal move, and 2 for input that is refused. A FEN contains spaces, so it has to reach
 * the command line inside single quotes.
 */
#include <gtest/gtest.h>

#include "tests/support/run.h"

using xqtest::Cli;
using xqtest::RunCommand;

namespace {
// The single quotes are part of the string, so it is pasted in as one argument; the FEN literals
// in the tests below add their own.
const std::string START = "'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1'";
}

TEST(Cli, PerftPrintsTheTotalLast) {
    auto r = RunCommand(Cli() + " perft " + START + " 3");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "79666\n");
    auto d = RunCommand(Cli() + " perft " + START + " 2 --divide");
    EXPECT_EQ(d.code, 0);
    EXPECT_EQ(d.out.substr(0, 15), "0 6 -> 0 5: 44\n");
    // The search for a newline starts at size - 2 to skip the one that ends the output. It finds
    // the end of the line before, and + 1 gives the start of the total.
    EXPECT_EQ(d.out.substr(d.out.rfind('\n', d.out.size() - 2) + 1), "1920\n");
}

TEST(Cli, MovesInListOrder) {
    auto r = RunCommand(Cli() + " moves " + START + " red --board-type 1");
    EXPECT_EQ(r.code, 0);
    // Squares are printed as file and row. Board type 1 has red's home row at 0, so the chariot
    // starts on 0 0 and the soldier on 0 3; the 33 characters are three lines of 11.
    EXPECT_EQ(r.out.substr(0, 33), "0 0 -> 0 1\n0 0 -> 0 2\n0 3 -> 0 4\n");
}

TEST(Cli, TacticsOfAMate) {
    auto r = RunCommand(Cli() + " tactics '4k3R/R8/9/9/9/9/9/9/9/3K5 w' --mover red --piece che");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "Kill true\nShuangJuCuo\nJueSha\n");
}

TEST(Cli, NotationConvertsBothWays) {
    struct Case {
        const char* fen;
        const char* move;
        const char* options;
        const char* out;
    };
    // Without --to the answer comes in the other notation. Red counts files from its own right, so
    // h is 二 and e is 五; black counts from the other side, so b is 2. With chariots on e4 and e2
    // the rear one is e2, and of soldiers on c4, c3 and c2 the middle one is c3.
    const Case cases[] = {
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w", "h2e2", "", "炮二平五\n"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w", "炮二平五", "", "h2e2\n"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b", "马8进7", "--to chinese",
         "马8进7\n"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w", "h2e2", "--board-type 1",
         "炮二平五\n"},
        {"3k5/9/9/9/9/4R4/9/4R4/9/4K4 w", "e2a2", "", "后车平九\n"},
        {"3k5/9/9/9/9/2p6/2p6/2p6/9/4K4 b", "中卒平2", "--to iccs", "c3b3\n"},
    };
    for (const Case& c : cases) {
        auto r = RunCommand(Cli() + " notation '" + c.fen + "' '" + c.move + "' " + c.options);
        EXPECT_EQ(r.code, 0) << c.move;
        EXPECT_EQ(r.out, c.out) << c.move;
    }
    // A text that is no legal move of the position, or names two, is a negative answer.
    for (const char* move : {"车五进一", "车九平二", "e2e0", "前炮进一"})
        EXPECT_EQ(
            RunCommand(Cli() + " notation '3k5/9/9/9/9/4R4/9/4R4/9/4K4 w' '" + move + "'").code, 1)
            << move;
}

// A board no set of pieces holds is refused with its fault; perft would miscount it.
TEST(Cli, RefusesImpossibleBoards) {
    // The first board has two black generals, the second ten red chariots, and the third no red
    // general.
    for (const char* fen : {"4k1p1p/2P6/4k4/9/9/3p5/p4r3/6P2/9/A3K4 w",
                            "RRRRkRRRR/9/9/9/9/9/9/9/9/RR2K4 w", "4k4/9/9/9/9/9/9/9/9/9 w"}) {
        EXPECT_EQ(RunCommand(Cli() + " perft '" + fen + "' 2").code, 2) << fen;
        EXPECT_EQ(RunCommand(Cli() + " level from-fen '" + fen + "'").code, 2) << fen;
    }
    auto r = RunCommand(Cli() + " perft '4k4/4a4/4K4/9/9/9/9/9/9/R8 w' 1 --divide");
    EXPECT_EQ(r.code, 0) << "a general out of its palace is played";
    EXPECT_EQ(r.out.find("4 2 -> 4 0"), std::string::npos) << "not across the advisor";
}

TEST(Cli, BadArgumentsExitWithTwo) {
    // The empty string leaves the program without a command and "frobnicate" matches no name, so
    // both end in main's usage; the others reach a command with an argument missing or unreadable.
    for (const char* args :
         {"", "frobnicate", "perft", "perft 'nonsense' 3",
          "perft "
          "'4k4/9/9/9/9/9/9/9/9/4K4 w' x",
          "moves '4k4/9/9/9/9/9/9/9/9/4K4 w' green",
          "perft '4k4/9/9/9/9/9/9/9/9/4K4 w' 2 --board-type 3",
          "tactics '4k4/9/9/9/9/9/9/9/9/4K4 w' --mover red", "notation '4k4/9/9/9/9/9/9/9/9/4K4 w'",
          "notation '4k4/9/9/9/9/9/9/9/9/4K4 w' e0e1 --to english"})
        EXPECT_EQ(RunCommand(Cli() + " " + args).code, 2) << args;
}
