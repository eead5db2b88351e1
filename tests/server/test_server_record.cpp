// The record answer is written two ways: as a JSON tree, and straight as text on the grant
// path. Both must give the client the same bytes, for every kind of player and text.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "server/record_json.h"

namespace xqs {
namespace {

// Feeds a table of answers to both writers and compares the results as strings. Each row holds the
// arguments of one answer, and an absent player or calendar reaches the writers as a null pointer.
// The token joins the tree afterwards as a key of its own, while the text writer takes it as an
// argument.
struct Case {
    const char* name;
    std::string result;
    std::optional<Player> player;
    std::optional<SignCalendar> calendar;
    int prizeSlot = -1;
    std::optional<std::string> token;
};

Player player(std::string nickname, std::string headimgurl = "7") {
    Player p;
    p.id = 100042;
    p.uid = "u-1";
    p.nickname = std::move(nickname);
    p.headimgurl = std::move(headimgurl);
    // Too large for 32 bits, with a negative dou2 beside it, so a writer that narrowed the number
    // or lost the sign would differ from the other.
    p.dou1 = 123456789012;
    p.dou2 = -3;
    p.win = 57;
    p.lose = 2;
    p.draw = 1;
    p.canju = 9;
    return p;
}

SignCalendar calendar() {
    SignCalendar c;
    // The third value is true for days 1 and 3 and false for day 2, so both forms get written.
    c.signedDays = {{1, 20000, true}, {2, 20001, false}, {3, 20002, true}};
    c.todayEntry = 4;
    return c;
}

TEST(RecordAnswerText, IsTheTextOfTheRecordTree) {
    const Case cases[] = {
        {"unknown uid", "nouser", std::nullopt, std::nullopt},
        {"removed", "ok", std::nullopt, std::nullopt},
        {"plain record", "ok", player("plain"), calendar()},
        {"won slot", "ok", player("p"), calendar(), 5},
        {"refusal", "limit", player("p"), SignCalendar{}},
        {"with token", "ok", player("p"), calendar(), -1, std::string("0a1b2c")},
        {"utf-8 name", "ok", player("棋友0001"), calendar()},
        {"quotes and controls", "ok", player("a\"b\\c\n\t\x01"), calendar()},
        {"invalid utf-8", "ok", player("bad \xff\xfe end", "http://x/\xc3"), calendar()},
        {"empty texts", "ok", player("", ""), calendar()},
    };
    for (const Case& c : cases) {
        const Player* p = c.player ? &*c.player : nullptr;
        const SignCalendar* cal = c.calendar ? &*c.calendar : nullptr;
        nlohmann::json tree = recordAnswer(c.result, p, cal, c.prizeSlot);
        if (c.token) tree["token"] = *c.token;
        EXPECT_EQ(recordAnswerText(c.result, p, cal, c.prizeSlot, c.token ? &*c.token : nullptr),
                  answerText(tree))
            << c.name;
    }
}

}  // namespace
}  // namespace xqs

namespace xqs {
namespace {

// The rank the record carries follows the won matches (the rank badges' thresholds).
TEST(RecordAnswerText, RankFollowsWins) {
    const std::pair<int64_t, int> cases[] = {{0, 1},   {10, 1},  {11, 2},  {50, 2},  {51, 3},
                                             {100, 3}, {101, 4}, {150, 4}, {151, 5}, {200, 5},
                                             {201, 6}, {300, 6}, {301, 7}};
    for (auto [wins, rank] : cases) {
        Player p;
        p.uid = "p";
        p.win = wins;
        nlohmann::json answer = nlohmann::json::parse(recordAnswerText("ok", &p, nullptr));
        EXPECT_EQ(answer["user"]["rank"], rank) << wins;
    }
}

}  // namespace
}  // namespace xqs
