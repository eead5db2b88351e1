#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/run.h"
#include "tests/support/temp_dir.h"

using xqtest::Cli;
using xqtest::RunCommand;

namespace {

std::string data(const char* name) {
    return std::string(XQ_TEST_DATA_DIR) + "/levels/" + name;
}

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(LevelCli, VerifyPrintsTheWinAndItsFirstMove) {
    auto r = RunCommand(Cli() + " level verify " + data("mate_in_one.json"));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "win in 1\n8 3 -> 8 0\n");
}

TEST(LevelCli, VerifyWithoutAWinExitsWithOne) {
    auto r = RunCommand(Cli() + " level verify " + data("no_win_in_one.json") + " --max-moves 1");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "no forced win within 1\n");
}

TEST(LevelCli, SolvePrintsTheMainLine) {
    auto r = RunCommand(Cli() + " level solve " + data("mate_in_one.json"));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "red   8 3 -> 8 0\nred wins in 1\n");
}

TEST(LevelCli, BadInputExitsWithTwo) {
    xqtest::TempDir out{"xq-levels"};
    for (const std::string& args : std::vector<std::string>{
             "level", "level frobnicate", "level verify", "level verify " + data("missing.json"),
             "level verify " + data("bad_piece.json"), "level verify " + data("truncated.json"),
             "level verify " + data("mate_in_one.json") + " --max-moves 0",
             "level generate --group 5 --count 1 --seed 1 --out " + out.path(),
             "level generate --group 1 --count 1 --out " + out.path()})
        EXPECT_EQ(RunCommand(Cli() + " " + args).code, 2) << args;
}

TEST(LevelCli, GenerateIsReproducible) {
    xqtest::TempDir tmp{"xq-levels"};
    std::filesystem::path dir = tmp;
    std::string a = (dir / "a").string(), b = (dir / "b").string();
    for (const std::string& out : {a, b})
        ASSERT_EQ(
            RunCommand(Cli() + " level generate --group 1 --count 3 --seed 7 --out " + out).code,
            0);
    for (const char* f : {"canju1.json", "canju2.json", "canju3.json"}) {
        std::string x = slurp(std::filesystem::path(a) / f);
        EXPECT_FALSE(x.empty()) << f;
        EXPECT_EQ(x, slurp(std::filesystem::path(b) / f)) << f;
    }
}

}  // namespace
