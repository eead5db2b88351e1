/*
 * Pins the values and wording that Exchange hands out: a new object's fields, the rank, name and
 * number text picked for an input, and the random string builder. After the first test the calls
 * are static, so no engine is built and the tests share no state.
 */
#include <gtest/gtest.h>

#include <set>

#include "shell/exchange.h"

namespace xqtest {
using namespace xq;
namespace {

TEST(Exchange, StartValues) {
    Exchange x;
    EXPECT_EQ(x.Level, 1);
    EXPECT_EQ(x.CanJuNum, 0);
    EXPECT_EQ(x.CanJuMap, 0);
    EXPECT_EQ(x.Num, 0);
    EXPECT_EQ(x.Version, VERSION::V550_ORIGIN);
    EXPECT_EQ(static_cast<int>(VERSION::V550_AD), 1);
    EXPECT_EQ(static_cast<int>(VERSION::V560), 2);
}

TEST(Exchange, PlayerRank) {
    // Upper bounds are inclusive: 10 is still rank1 and 11 is rank2. Negative points fall into
    // rank1, and nothing caps rank7.
    std::pair<int, const char*> cases[] = {
        {-5, "rank1"},  {10, "rank1"},  {11, "rank2"},  {50, "rank2"},  {51, "rank3"},
        {100, "rank3"}, {101, "rank4"}, {150, "rank4"}, {151, "rank5"}, {200, "rank5"},
        {201, "rank6"}, {300, "rank6"}, {301, "rank7"}};
    for (auto& [p, want] : cases) EXPECT_EQ(Exchange::GetPlayerRank(p), want) << p;
}

TEST(Exchange, PlayerName) {
    std::pair<int, const char*> cases[] = {{0, ""},        {1, "青空栀浅"}, {16, "北岸&初晴"},
                                           {20, "与君赋"}, {21, ""},        {-1, ""}};
    for (auto& [p, want] : cases) EXPECT_EQ(Exchange::GetPlayerName(p), want) << p;
}

TEST(Exchange, DouSimple) {
    // Shortening starts at a million, not at ten thousand, and drops the remainder: 1234567 ÷
    // 10000 gives 123, and 250000000 ÷ 100000000 gives 2, not 3.
    std::pair<int, const char*> cases[] = {{-20, "-20"},       {0, "0"},
                                           {999999, "999999"}, {1000000, "100万"},
                                           {1234567, "123万"}, {99999999, "9999万"},
                                           {100000000, "1亿"}, {250000000, "2亿"}};
    for (auto& [dou, want] : cases) EXPECT_EQ(Exchange::GetDouSimple(dou), want) << dou;
}

TEST(Exchange, ChineseWord) {
    // Words exist for 1 to 29; outside that range the result is empty.
    std::pair<int, const char*> cases[] = {
        {0, ""},      {1, "一"},      {10, "十"},     {13, "十三"}, {19, "十九"},
        {20, "二十"}, {25, "二十五"}, {29, "二十九"}, {30, ""},     {-3, ""}};
    for (auto& [n, want] : cases) EXPECT_EQ(Exchange::GetChineseWord(n), want) << n;
}

TEST(Exchange, RandomStringUsesTheChosenSetOnly) {
    std::set<char> seen;
    // 1600 draws make a missing digit practically impossible, so the count of ten below does not
    // flicker.
    for (int i = 0; i < 400; ++i) {
        std::string s = Exchange::GetRandomString(4, true, false, false, false, "");
        ASSERT_EQ(s.size(), 4u);
        for (char c : s) {
            ASSERT_TRUE(c >= '0' && c <= '9') << s;
            seen.insert(c);
        }
    }
    EXPECT_EQ(seen.size(), 10u);  // every digit turns up
    EXPECT_EQ(Exchange::GetRandomString(0, true, true, true, true, "x"), "");
    // With no set chosen there is nothing to draw from, so the length is ignored and the result is
    // empty.
    EXPECT_EQ(Exchange::GetRandomString(5, false, false, false, false, ""), "");
    std::string special = Exchange::GetRandomString(200, false, false, false, true, "");
    for (char c : special)
        EXPECT_TRUE(c >= '!' && c <= '~' && !std::isalnum(static_cast<unsigned char>(c)));
    EXPECT_EQ(Exchange::GetRandomString(3, false, false, false, false, "Q"), "QQQ");
}

}  // namespace
}  // namespace xqtest
