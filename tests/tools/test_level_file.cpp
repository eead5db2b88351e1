#include <gtest/gtest.h>

#include "tests/support/positions.h"
#include "tools/levels/level_file.h"
#include "tools/levels/placement.h"

using XQ::ChessName;
using XQ::Player;
using xqtest::Pos;

namespace {

TEST(LevelFile, ReadsPiecesAsTheTableDoes) {
    XQ::Position p;
    ASSERT_FALSE(XQ::ParseLevel(R"({"state":[{"c":"r","n":"jiang","pos":"49"},
        {"c":"b","n":"Jiang","pos":"40"},{"c":"R","n":"CHE","pos":"09"},{"c":"b","n":"pao","pos":"80x"}]})",
                                p));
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
    EXPECT_EQ(xqcli::PieceCount(p), 4);
    EXPECT_EQ(p.side, Player::RED);
}

TEST(LevelFile, NamesWhatIsWrong) {
    struct Case {
        const char* text;
        const char* why;
    };
    for (Case c :
         {Case{"{", "not valid JSON"}, Case{R"({"pieces":[]})", "no \"state\" array"},
          Case{R"({"state":[{"c":"r","n":"knight","pos":"49"}]})", "unknown piece"},
          Case{R"({"state":[{"c":"r","n":"che","pos":"4"}]})", "two digits"},
          Case{R"({"state":[{"c":"r","n":"che","pos":"94"}]})", "off the board"},
          Case{R"({"state":[{"c":"r","n":"che"}]})", "\"pos\" missing"},
          Case{R"({"state":[{"c":"r","n":"che","pos":"44"},{"c":"b","n":"ma","pos":"44"}]})",
               "listed twice"}}) {
        XQ::Position p;
        auto err = XQ::ParseLevel(c.text, p);
        ASSERT_TRUE(err) << c.text;
        EXPECT_NE(err->message.find(c.why), std::string::npos) << err->message;
    }
}

TEST(LevelFile, WritesWhatItReads) {
    XQ::Position p = Pos("2b6/3k5/9/1N5R1/9/2B6/9/3A1A3/5K2p/2B6 w"), back;
    std::string text = XQ::WriteLevel(p);
    EXPECT_EQ(text.substr(0, 39), R"({"state":[{"c":"r","n":"ma","pos":"13"})");
    ASSERT_FALSE(XQ::ParseLevel(text, back));
    EXPECT_EQ(XQ::ToFen(back, 2), XQ::ToFen(p, 2));
}

TEST(LevelPlacement, NamesTheBrokenRule) {
    struct Case {
        const char* fen;
        const char* fault;  // nullptr: keeps every rule
    };
    for (Case c : {Case{"4k4/R8/9/8R/9/9/9/9/9/1p1K5 w", nullptr},
                   Case{"4k4/R8/9/8R/9/9/9/9/9/1p2K4 w", "face each other"},
                   Case{"4k4/R8/9/4R4/9/9/9/9/9/1p1K5 w", "take black's general"},
                   Case{"4k4/R8/9/8R/9/9/9/9/9/3K5 w", "nothing but its general"},
                   Case{"4k4/R8/9/8R/9/9/9/9/6K2/1p7 w", "cannot stand on"},
                   Case{"3ak4/R8/9/8R/9/9/9/9/9/1pbK5 w", "BLACK XIANG cannot stand"},
                   Case{"4k4/R8/9/8R/p8/9/9/9/9/3K5 w", nullptr},
                   Case{"4k4/R8/9/8R/1p7/9/9/9/9/3K5 w", "BLACK BING cannot stand"},
                   Case{"4k4/R8/9/8R/9/9/9/9/4R4/1p1K5 w", "too many RED CHE"}}) {
        auto fault = xqcli::PlacementFault(Pos(c.fen));
        if (!c.fault) {
            EXPECT_FALSE(fault) << c.fen << ": " << *fault;
            continue;
        }
        ASSERT_TRUE(fault) << c.fen;
        EXPECT_NE(fault->find(c.fault), std::string::npos) << c.fen << ": " << *fault;
    }
}

TEST(LevelPlacement, MirrorImagesShareTheirKey) {
    XQ::Position a = Pos("4k4/R8/9/8R/9/9/9/9/9/1p1K5 w");
    XQ::Position mirror = Pos("4k4/8R/9/R8/9/9/9/9/9/5K1p1 w");
    XQ::Position other = Pos("4k4/R8/9/7R1/9/9/9/9/9/1p1K5 w");
    EXPECT_EQ(xqcli::CanonicalKey(a), xqcli::CanonicalKey(mirror));
    EXPECT_NE(xqcli::CanonicalKey(a), xqcli::CanonicalKey(other));
}

}  // namespace
