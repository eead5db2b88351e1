// The proven line shipped for every level (assets/levels/lines.json): each red move is a first
// move of a shortest forced win from the position it is played in, each black move is legal, and
// the last red move wins by the table's rule. The hint and the solution after a failure read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "ai/generator.h"
#include "ai/solver.h"
#include "rules/board.h"
#include "rules/level.h"
#include "tools/levels/level_file.h"

namespace {

// The file is parsed once, on the first call, and shared by the tests in this process. A parse
// error is reported in whichever test calls first.
const XQ::LevelLines& Lines() {
    static const XQ::LevelLines lines = [] {
        std::ifstream in(std::string(XQ_ASSETS_DIR) + "/levels/lines.json");
        std::stringstream text;
        text << in.rdbuf();
        XQ::LevelLines out;
        auto err = XQ::ParseLevelLines(text.str(), out);
        EXPECT_FALSE(err) << err->message;
        return out;
    }();
    return lines;
}

class LevelLines : public testing::TestWithParam<int> {};

// Replays each line on p while left counts the red moves still to come. Each position is checked
// before its move is made, and the result of the move after it.
TEST_P(LevelLines, EachRedMoveIsAShortestWin) {
    const int group = GetParam();
    const int bound = levels::BoundsOfGroup(group).hi;
    for (int n = (group - 1) * levels::LEVELS_PER_GROUP + 1; n <= group * levels::LEVELS_PER_GROUP;
         ++n) {
        auto it = Lines().find(n);
        ASSERT_NE(it, Lines().end()) << "canju" << n << " has no line";
        const std::vector<XQ::BoardCoordMove>& line = it->second;
        ASSERT_EQ(line.size() % 2, 1u) << "canju" << n << ": red moves first and last";
        XQ::Position p;
        ASSERT_FALSE(xqcli::LoadLevel(
            std::string(XQ_ASSETS_DIR) + "/levels/canju" + std::to_string(n) + ".json", p));
        levels::Solver solver;
        // Red moves first and last, so a line of 5 moves has (5 + 1) / 2 = 3 red ones.
        int left = static_cast<int>(line.size() + 1) / 2;
        ASSERT_LE(left, bound) << "canju" << n;
        for (size_t i = 0; i < line.size(); ++i) {
            const XQ::BoardCoordMove& m = line[i];
            XQ::Player side = i % 2 == 0 ? XQ::Player::RED : XQ::Player::BLACK;
            if (side == XQ::Player::RED) {
                levels::Verdict v = solver.solve(p, left);
                // The win must be exactly left moves away at each red turn. This also tests
                // black's replies: one that shortened the win would make winIn smaller than left.
                ASSERT_EQ(v.winIn, left) << "canju" << n << " move " << i;
                EXPECT_NE(std::find(v.firstMoves.begin(), v.firstMoves.end(), m),
                          v.firstMoves.end())
                    << "canju" << n << " move " << i << " " << m.ToString();
                --left;
            } else {
                XQ::MoveList legal = levels::GameMoves(side, p.cis);
                ASSERT_NE(std::find(legal.begin(), legal.end(), m), legal.end())
                    << "canju" << n << " move " << i;
            }
            XQ::MoveTemp(m.state_old, m.state_new, p.cis);
            // The equality works both ways: the last move must win, and no earlier move by either
            // side may.
            EXPECT_EQ(levels::MoverWins(side, p.cis), i + 1 == line.size())
                << "canju" << n << " move " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, LevelLines, testing::Values(1, 2, 3, 4));

TEST(LevelLinesText, RefusesWhatIsNoLine) {
    // In order: no object, a key that is no number, a value that is no string, an empty line, a
    // move with a field missing, and text that is not JSON.
    const char* BAD[] = {
        "[]",      "{\"x\": \"r,4,5,3,5\"}", "{\"1\": 5}", "{\"1\": \"\"}", "{\"1\": \"r,4,5,3\"}",
        "not json"};
    for (const char* text : BAD) {
        XQ::LevelLines out;
        EXPECT_TRUE(XQ::ParseLevelLines(text, out)) << text;
    }
    XQ::LevelLines out;
    // A move is side, from x, from y, to x, to y, with a bar between moves: r,4,5,3,5 goes from
    // (4, 5) to (3, 5).
    ASSERT_FALSE(XQ::ParseLevelLines(
        "{\"1\": \"r,4,5,3,5\", \"12\": \"r,1,2,1,0|b,0,0,0,1|r,1,0,0,0\"}", out));
    EXPECT_EQ(out.at(1), std::vector<XQ::BoardCoordMove>({{{4, 5}, {3, 5}}}));
    EXPECT_EQ(out.at(12).size(), 3u);
}

}  // namespace
