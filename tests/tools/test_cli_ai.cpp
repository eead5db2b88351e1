#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run.h"

using xqtest::Cli;
using xqtest::RunCommand;

namespace {

const std::string START = "'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1'";
const std::string START_BLACK =
    "'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b - - 0 1'";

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
    ASSERT_EQ(out.size(), 4u) << r.out;
    EXPECT_EQ(out[0].rfind("move ", 0), 0u);
    EXPECT_EQ(out[1].rfind("leaves ", 0), 0u);
    EXPECT_GT(std::stoi(out[1].substr(7)), 0);
    EXPECT_EQ(out[2], "screen 起始数：44 排除后：44");
    EXPECT_EQ(out[3].rfind("ms ", 0), 0u);
}

TEST(CliBestmove, OpeningListForBlack) {
    auto r = RunCommand(Cli() + " bestmove " + START_BLACK + " --steps 0");
    ASSERT_EQ(r.code, 0);
    auto out = lines(r.out);
    ASSERT_GE(out.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 6),
              (std::vector<std::string>{"move 1 2 -> 4 2", "move 7 2 -> 4 2", "move 2 0 -> 4 2",
                                        "move 6 0 -> 4 2", "move 3 0 -> 4 1", "move 5 0 -> 4 1"}));
}

TEST(CliBestmove, NoMoveAndPause) {
    auto r = RunCommand(Cli() + " bestmove '3k5/8R/9/9/9/4R4/9/9/9/5K3 b' --steps 9");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(lines(r.out)[0], "no move");
    auto p = RunCommand(Cli() + " bestmove " + START + " --steps 2 --level 1 --pause");
    EXPECT_EQ(p.code, 0);
    EXPECT_EQ(lines(p.out)[0].rfind("move ", 0), 0u);
}

TEST(CliBestmove, BadArgumentsExitWithTwo) {
    for (const std::string& args : std::vector<std::string>{
             "", "'nonsense'", START + " --level", START + " --level x", START + " --level 0",
             START + " --level 6", START + " --level 5000001", START + " --level 2147483647",
             START + " --steps -1", START + " extra"})
        EXPECT_EQ(RunCommand(Cli() + " bestmove " + args).code, 2) << args;
}
