// The level file format: what it reads, what it refuses (naming the entry and the field), and
// that what it writes reads back.
#include <gtest/gtest.h>

#include "rules/level.h"
#include "rules/steps.h"
#include "tests/support/positions.h"

using XQ::ChessName;
using XQ::Player;
using xqtest::Pos;

namespace {

TEST(Level, ReadsPiecesInAnyLetterCaseInFileOrder) {
    XQ::Position p;
    std::vector<XQ::BoardCoord> order;
    // "pos" is x then y, so "49" is file 4, row 9. Only the first two characters count: "80x"
    // still lands on 8 0.
    ASSERT_FALSE(XQ::ParseLevel(R"({"state":[{"c":"r","n":"jiang","pos":"49"},
        {"c":"b","n":"Jiang","pos":"40"},{"c":"R","n":"CHE","pos":"09"},{"c":"b","n":"pao","pos":"80x"}]})",
                                p, &order));
    // The grid cannot tell which piece was listed first, so the optional third argument hands back
    // the squares in the order of the text.
    EXPECT_EQ(order, (std::vector<XQ::BoardCoord>{{4, 9}, {4, 0}, {0, 9}, {8, 0}}));
    struct Want {
        int x, y;
        Player color;
        ChessName name;
    };
    for (Want w :
         {Want{4, 9, Player::RED, ChessName::JIANG}, Want{4, 0, Player::BLACK, ChessName::JIANG},
          Want{0, 9, Player::BLACK, ChessName::CHE}, Want{8, 0, Player::BLACK, ChessName::PAO}}) {
        EXPECT_EQ(p.cis[w.x][w.y].color, w.color) << w.x << w.y;
        EXPECT_EQ(p.cis[w.x][w.y].name, w.name) << w.x << w.y;
    }
    // Counting the whole grid catches a stray piece that the four lookups above would miss.
    int pieces = 0;
    for (const auto& file : p.cis)
        for (const auto& c : file) pieces += !c.IsEmpty();
    EXPECT_EQ(pieces, 4);
    EXPECT_EQ(p.side, Player::RED);
}

TEST(Level, NamesWhatIsWrong) {
    struct Case {
        const char* text;
        const char* why;
    };
    // Entries are numbered from 0, and a repeated square is blamed on the later one, here
    // state[1]. "94" has two digits but is refused because x = 9 lies past the last file, 8.
    for (Case c :
         {Case{"{", "not valid JSON"}, Case{R"({"pieces":[]})", "no \"state\" array"},
          Case{R"({"state":[{"c":"r","n":"knight","pos":"49"}]})",
               "state[0] \"n\": unknown piece \"knight\""},
          Case{R"({"state":[{"c":"r","n":"che","pos":"4"}]})", "two digits"},
          Case{R"({"state":[{"c":"r","n":"che","pos":"94"}]})", "off the board"},
          Case{R"({"state":[{"c":"r","n":"che"}]})", "\"pos\" missing"},
          Case{R"({"state":[{"c":"r","n":"che","pos":"44"},{"c":"b","n":"ma","pos":"44"}]})",
               "state[1] \"pos\": square 44 is listed twice"}}) {
        XQ::Position p;
        auto err = XQ::ParseLevel(c.text, p);
        ASSERT_TRUE(err) << c.text;
        // Searching for a fragment leaves the rest of the message free to change; only the quoted
        // part is fixed.
        EXPECT_NE(err->message.find(c.why), std::string::npos) << err->message;
    }
}

TEST(Level, WritesWhatItReads) {
    XQ::Position p = Pos("2b6/3k5/9/1N5R1/9/2B6/9/3A1A3/5K2p/2B6 w"), back;
    std::string text = XQ::WriteLevel(p);
    // The writer goes through the grid file by file: the horse on 1 3 comes before the elephant on
    // 2 0, although the FEN names the elephant first. The prefix is 39 characters long, up to the
    // brace that closes the first entry.
    EXPECT_EQ(text.substr(0, 39), R"({"state":[{"c":"r","n":"ma","pos":"13"})");
    ASSERT_FALSE(XQ::ParseLevel(text, back));
    // ToFen includes the side to move, so this match relies on the position having red to move,
    // the side the reader sets.
    EXPECT_EQ(XQ::ToFen(back, 2), XQ::ToFen(p, 2));
}

TEST(Level, WritesPiecesInTheOrderGiven) {
    XQ::ChessInfo black{1, ChessName::JIANG, Player::BLACK, {4, 9}};
    XQ::ChessInfo red{1, ChessName::JIANG, Player::RED, {4, 0}};
    // This overload takes the caller's order and does not sort. The text ends in a newline, even
    // for an empty list.
    EXPECT_EQ(XQ::WriteLevel(std::vector<XQ::ChessInfo>{red, black}),
              R"({"state":[{"c":"r","n":"jiang","pos":"40"},{"c":"b","n":"jiang","pos":"49"}]})"
              "\n");
    EXPECT_EQ(XQ::WriteLevel(std::vector<XQ::ChessInfo>{}), "{\"state\":[]}\n");
}

TEST(Steps, SplitsARecordAndReadsItsSteps) {
    // The bar after the last step adds no empty step, and the newline is dropped.
    EXPECT_EQ(XQ::SplitSteps("r,1,7,4,7|b,1,2,4,2|\n"),
              (std::vector<std::string>{"r,1,7,4,7", "b,1,2,4,2"}));
    EXPECT_TRUE(XQ::SplitSteps(" \n").empty());
    // Starting from NONE shows that ParseStep itself stored the colour.
    Player colour = Player::NONE;
    XQ::BoardCoordMove m;
    ASSERT_FALSE(XQ::ParseStep("b,1,2,4,2", colour, m));
    EXPECT_EQ(colour, Player::BLACK);
    EXPECT_EQ(m, (XQ::BoardCoordMove{{1, 2}, {4, 2}}));
    EXPECT_EQ(XQ::WriteStep(colour, m), "b,1,2,4,2");
    struct Case {
        const char* step;
        const char* why;
    };
    // A step has five fields: colour, from-x, from-y, to-x, to-y. Empty text counts as one field
    // and a trailing comma opens a sixth. "12" and "-2" fail as fields, while 9 passes as a number
    // and is refused only as a square, since x ends at 8.
    for (auto c : std::vector<Case>{{"", "1 fields"},
                                    {"r,1,2,4", "4 fields"},
                                    {"r,1,2,4,2,", "6 fields"},
                                    {"x,1,2,4,2", "colour \"x\""},
                                    {"r,1,2,12,2", "to-x \"12\""},
                                    {"r,1,-2,4,2", "from-y \"-2\""},
                                    {"r,9,2,4,2", "from square 9,2 is off the board"},
                                    {"r,1,2,1,2", "the same square"}}) {
        auto err = XQ::ParseStep(c.step, colour, m);
        ASSERT_TRUE(err) << c.step;
        EXPECT_NE(err->message.find(c.why), std::string::npos) << err->message;
    }
}

}  // namespace
