/*
 * Exercises the level subcommands through their exit codes, their output and the files they write.
 * verify and solve read stored JSON levels, from-fen and to-fen are chained through a temporary
 * file, and generate is run twice to compare results. Exit code 1 means a readable level without a
 * win in the limit, while 2 means the input was refused.
 */
#include <gtest/gtest.h>
#include <unistd.h>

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

// Reads in binary mode so that files are compared byte for byte. A file that cannot be opened
// gives an empty string, not an error.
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
    // The last two entries differ from a valid generate call only by group 5 and by the missing
    // --seed.
    for (const std::string& args : std::vector<std::string>{
             "level", "level frobnicate", "level verify", "level verify " + data("missing.json"),
             "level verify " + data("bad_piece.json"), "level verify " + data("truncated.json"),
             "level verify " + data("mate_in_one.json") + " --max-moves 0",
             "level generate --group 5 --count 1 --seed 1 --out " + out.path(),
             "level generate --group 1 --count 1 --out " + out.path()})
        EXPECT_EQ(RunCommand(Cli() + " " + args).code, 2) << args;
}

// A FEN becomes a level file and the file the same FEN again; an impossible file is refused.
TEST(LevelCli, FromFenAndToFenRoundTrip) {
    char tmpl[] = "/tmp/xq_level_fen_XXXXXX";
    // mkdtemp writes the final name over the X characters, so tmpl must be a writable array and
    // dir can be built only after the call.
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::filesystem::path dir(tmpl);
    for (const char* fen : {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w",
                            "4k4/R8/9/8R/9/9/9/9/9/1p1K5 w"}) {
        auto level = RunCommand(Cli() + " level from-fen '" + fen + "'");
        ASSERT_EQ(level.code, 0) << fen;
        const auto file = dir / "canju0.json";
        // The stream closes at the end of this statement, so the level is on disk before to-fen
        // opens it.
        std::ofstream(file, std::ios::binary) << level.out;
        auto back = RunCommand(Cli() + " level to-fen " + file.string());
        EXPECT_EQ(back.code, 0) << fen;
        EXPECT_EQ(back.out, std::string(fen) + "\n");
    }
    // The file still holds the last FEN of the loop, so the order of that list matters. There the
    // chariot on 8 3 goes to 8 0 and checks along row 0, the one on 0 1 holds row 1, and red's
    // general holds file 3.
    EXPECT_EQ(RunCommand(Cli() + " level verify " + (dir / "canju0.json").string()).out,
              "win in 1\n8 3 -> 8 0\n")
        << "the level tools read what from-fen writes";
    // Four red chariots are more than a set has. Each pos is a file digit followed by a row digit,
    // so "39" is file 3, row 9.
    const auto ten = dir / "four_chariots.json";
    std::ofstream(ten, std::ios::binary)
        << R"({"state":[{"c":"r","n":"jiang","pos":"39"},{"c":"b","n":"jiang","pos":"40"})"
        << R"(,{"c":"r","n":"che","pos":"00"},{"c":"r","n":"che","pos":"10"})"
        << R"(,{"c":"r","n":"che","pos":"20"},{"c":"r","n":"che","pos":"30"}]})";
    EXPECT_EQ(RunCommand(Cli() + " level to-fen " + ten.string()).code, 2);
    // Code 2, not 0 or 1, shows that verify refuses the board and does not report a result for it.
    EXPECT_EQ(RunCommand(Cli() + " level verify " + ten.string()).code, 2) << "not a win in 1";
    std::filesystem::remove_all(dir);
}

TEST(LevelCli, GenerateIsReproducible) {
    xqtest::TempDir tmp{"xq-levels"};
    std::filesystem::path dir = tmp;
    std::string a = (dir / "a").string(), b = (dir / "b").string();
    // Both runs share group, count and seed and differ only in the directory, so any difference
    // between the files comes from the generator.
    for (const std::string& out : {a, b})
        ASSERT_EQ(
            RunCommand(Cli() + " level generate --group 1 --count 3 --seed 7 --out " + out).code,
            0);
    for (const char* f : {"canju1.json", "canju2.json", "canju3.json"}) {
        std::string x = slurp(std::filesystem::path(a) / f);
        // Without this check two missing files would both read as empty and compare equal.
        EXPECT_FALSE(x.empty()) << f;
        EXPECT_EQ(x, slurp(std::filesystem::path(b) / f)) << f;
    }
}

}  // namespace
