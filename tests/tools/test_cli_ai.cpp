/*
 * Runs bestmove and bench and checks their output line by line. bestmove prints its moves first,
 * then the leaves, screen and ms lines; bench prints totals after any verbose lines. Times vary
 * from run to run, so those lines are matched by their prefix at most, while the leaf total of the
 * built-in suite must match exactly.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/temp_dir.h"

using xqtest::Cli;
using xqtest::RunCommand;

namespace {

const std::string START = "'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1'";
const std::string START_BLACK =
    "'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b - - 0 1'";

// A newline at the very end adds no empty entry, so "a\nb\n" gives two lines and the size checks
// count printed lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace

TEST(CliBestmove, OneSearchedMoveAfterTheOpening) {
    auto r = RunCommand(Cli() + " bestmove " + START + " --steps 2");
    ASSERT_EQ(r.code, 0);
    auto out = lines(r.out);
    // One move line plus leaves, screen and ms make four, so this size also proves that a single
    // move came back.
    ASSERT_EQ(out.size(), 4u) << r.out;
    EXPECT_EQ(out[0].rfind("move ", 0), 0u);
    EXPECT_EQ(out[1].rfind("leaves ", 0), 0u);
    // "leaves " is 7 characters long, so the number starts at index 7.
    EXPECT_GT(std::stoi(out[1].substr(7)), 0);
    EXPECT_EQ(out[2], "screen 起始数：44 排除后：44");
    EXPECT_EQ(out[3].rfind("ms ", 0), 0u);
}

TEST(CliBestmove, OpeningListForBlack) {
    auto r = RunCommand(Cli() + " bestmove " + START_BLACK + " --steps 0");
    ASSERT_EQ(r.code, 0);
    auto out = lines(r.out);
    // This has to stop the test on failure, because begin() + 6 below would run past the end of a
    // shorter list.
    ASSERT_GE(out.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 6),
              (std::vector<std::string>{"move 1 2 -> 4 2", "move 7 2 -> 4 2", "move 2 0 -> 4 2",
                                        "move 6 0 -> 4 2", "move 3 0 -> 4 1", "move 5 0 -> 4 1"}));
}

TEST(CliBestmove, NoMoveAndPause) {
    // Black is not in check but cannot move: one chariot holds row 1, the other holds file 4, and
    // the general on 3 0 has no other step. That still counts as an answer, so the exit code is 0.
    auto r = RunCommand(Cli() + " bestmove '3k5/8R/9/9/9/4R4/9/9/9/5K3 b' --steps 9");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(lines(r.out)[0], "no move");
    auto p = RunCommand(Cli() + " bestmove " + START + " --steps 2 --level 1 --pause");
    EXPECT_EQ(p.code, 0);
    EXPECT_EQ(lines(p.out)[0].rfind("move ", 0), 0u);
}

TEST(CliBestmove, BadArgumentsExitWithTwo) {
    // 2147483647 still fits an int, so it passes parsing and is refused by the range check;
    // "extra" is refused as a second positional argument.
    for (const std::string& args : std::vector<std::string>{
             "", "'nonsense'", START + " --level", START + " --level x", START + " --level 0",
             START + " --level 6", START + " --level 5000001", START + " --level 2147483647",
             START + " --steps -1", START + " extra"})
        EXPECT_EQ(RunCommand(Cli() + " bestmove " + args).code, 2) << args;
}

// The signature of the search: every position of bench/positions.fen searched to the hint's and
// the game's depth. A change to move generation, ordering, pruning or evaluation changes the
// count; when the change is meant, the new count goes here with it.
TEST(CliBench, TheSuiteKeepsItsSignature) {
    // With no file named, bench looks for bench/positions.fen in the directories above the
    // executable, so the counts below belong to that file.
    auto r = RunCommand(Cli() + " bench");
    ASSERT_EQ(r.code, 0) << r.out;
    auto out = lines(r.out);
    ASSERT_GE(out.size(), 2u) << r.out;
    EXPECT_EQ(out[0], "positions 64");
    EXPECT_EQ(out[1], "leaves 1672892");
}

TEST(CliBench, CountsThePositionsOfTheFileItIsGiven) {
    xqtest::TempDir dir{"xq-bench"};
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the command reads it.
    std::ofstream(dir.file("one.fen")) << "# one position\n3k5/9/9/9/9/9/9/9/9/3RK4 w\n";
    auto one = RunCommand(Cli() + " bench " + dir.file("one.fen") + " --verbose");
    ASSERT_EQ(one.code, 0) << one.out;
    auto out = lines(one.out);
    ASSERT_EQ(out.size(), 6u) << one.out;
    EXPECT_EQ(out[0].rfind("2 depth 2 leaves ", 0), 0u) << out[0];
    EXPECT_EQ(out[1].rfind("2 depth 3 leaves ", 0), 0u) << out[1];
    EXPECT_EQ(out[2], "positions 1");

    std::ofstream(dir.file("bad.fen")) << "rnbakabnr/9 w\n";
    for (const std::string& args : {std::string("bench ") + dir.file("bad.fen"),
                                    std::string("bench /no/such.fen"), std::string("bench a b")})
        EXPECT_EQ(RunCommand(Cli() + " " + args).code, 2) << args;
}
