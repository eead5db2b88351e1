#include <gtest/gtest.h>

#include "tests/support/run.h"

using xqtest::Cli;
using xqtest::RunCommand;

namespace {
const std::string START = "'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1'";
}

TEST(Cli, PerftPrintsTheTotalLast) {
    auto r = RunCommand(Cli() + " perft " + START + " 3");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "79666\n");
    auto d = RunCommand(Cli() + " perft " + START + " 2 --divide");
    EXPECT_EQ(d.code, 0);
    EXPECT_EQ(d.out.substr(0, 15), "0 6 -> 0 5: 44\n");
    EXPECT_EQ(d.out.substr(d.out.rfind('\n', d.out.size() - 2) + 1), "1920\n");
}

TEST(Cli, MovesInListOrder) {
    auto r = RunCommand(Cli() + " moves " + START + " red --board-type 1");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.substr(0, 33), "0 0 -> 0 1\n0 0 -> 0 2\n0 3 -> 0 4\n");
}

TEST(Cli, TacticsOfAMate) {
    auto r = RunCommand(Cli() + " tactics '4k3R/R8/9/9/9/9/9/9/9/3K5 w' --mover red --piece che");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "Kill true\nShuangJuCuo\nJueSha\n");
}

TEST(Cli, BadArgumentsExitWithTwo) {
    for (const char* args : {"", "frobnicate", "perft", "perft 'nonsense' 3",
                             "perft "
                             "'4k4/9/9/9/9/9/9/9/9/4K4 w' x",
                             "moves '4k4/9/9/9/9/9/9/9/9/4K4 w' green",
                             "perft '4k4/9/9/9/9/9/9/9/9/4K4 w' 2 --board-type 3",
                             "tactics '4k4/9/9/9/9/9/9/9/9/4K4 w' --mover red"})
        EXPECT_EQ(RunCommand(Cli() + " " + args).code, 2) << args;
}
