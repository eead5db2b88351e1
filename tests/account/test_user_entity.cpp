/*
 * Feeds JSON texts to readUserEntity and readLoginAnswer and checks the results: a filled record
 * when the answer can be read, an empty result when it cannot. Absent fields are accepted, while a
 * field of the wrong type refuses the whole answer. Each result is asserted before it is
 * dereferenced, because a refused answer leaves nothing to look at.
 */
#include <gtest/gtest.h>

#include "account/user_entity.h"

namespace xqtest {
using namespace xq;
namespace {

// No check reads the trailing extra key; its presence must not make the answer unreadable.
const char* FULL = R"({"result":"ok",
  "user":{"id":"100001","unionid":"u-1","nickname":"棋友","headimgurl":"7","dou1":2500,
          "dou2":3,"win":12,"lose":4,"draw":1,"rank":2,"canju":8},
  "sign":[{"days":1,"isSign":"1","num":100,"type":"dou1","isAdd":"0","isToday":"0"},
          {"days":2,"isSign":"0","num":200,"type":"dou1","isAdd":"0","isToday":"1"}],
  "spin":[{"pos":"p3","isPrize":"1","num":300,"type":"dou1"}],
  "actdata":{"steps":"1"}, "extra":[1,2]})";

TEST(UserEntity, ReadsEveryField) {
    auto e = readUserEntity(FULL);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->result, "ok");
    EXPECT_EQ(e->user.id, "100001");
    EXPECT_EQ(e->user.nickname, "棋友");
    EXPECT_EQ(e->user.dou1, 2500);
    EXPECT_EQ(e->user.canju, 8);
    ASSERT_TRUE(e->sign);
    ASSERT_EQ(e->sign->size(), 2u);
    // The 2 differs from the default of 1, so a skipped field would show here.
    EXPECT_EQ((*e->sign)[1].days, 2);
    EXPECT_EQ((*e->sign)[1].isToday, "1");
    ASSERT_TRUE(e->spin);
    EXPECT_EQ((*e->spin)[0].pos, "p3");
    EXPECT_EQ(e->actdata.steps, "1");
}

TEST(UserEntity, AbsentFieldsKeepTheirDefaults) {
    auto e = readUserEntity(R"({"result":"ok","user":{"dou1":5},"sign":[{"num":9}]})");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->user.dou1, 5);
    EXPECT_EQ(e->user.rank, 1);
    EXPECT_EQ(e->user.unionid, "");
    ASSERT_TRUE(e->sign);
    EXPECT_EQ((*e->sign)[0].days, 1);
    EXPECT_EQ((*e->sign)[0].type, "dou1");
    EXPECT_EQ((*e->sign)[0].isSign, "0");
    // A list missing from the answer stays unset instead of becoming an empty list.
    EXPECT_FALSE(e->spin);
    EXPECT_EQ(e->actdata.steps, "0");
}

TEST(UserEntity, AByteOrderMarkIsSkipped) {
    // The brace is not a hex digit, so it ends the last \x escape.
    auto e = readUserEntity("\xEF\xBB\xBF{\"result\":\"ok\"}");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->result, "ok");
}

TEST(UserEntity, UnreadableAnswersAreRefused) {
    // Amounts must be JSON integers that fit an int: "2500" is a string, 2.5 has a fraction and
    // 3000000000 exceeds 2147483647.
    for (const char* text : {
             "<html><body>502 Bad Gateway</body></html>",
             R"({"result":"ok","user":{"dou1":25)",
             "",
             R"(["ok"])",
             R"({"result":1})",
             R"({"result":"ok","user":{"dou1":"2500"}})",
             R"({"result":"ok","user":{"dou1":2.5}})",
             R"({"result":"ok","user":{"dou1":3000000000}})",
             R"({"result":"ok","user":{"nickname":null}})",
             R"({"result":"ok","user":[]})",
             R"({"result":"ok","sign":{"days":1}})",
             R"({"result":"ok","sign":[{"isSign":1}]})",
             R"({"result":"ok","spin":[7]})",
             R"({"result":"ok","actdata":{"steps":0}})",
         })
        EXPECT_FALSE(readUserEntity(text)) << text;
}

TEST(UserEntity, LoginAnswersReadTheirContent) {
    auto a = readLoginAnswer(
        R"({"result":"ok","content":{"unionid":"wx-1","nickname":"n","headimgurl":"h"}})");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->unionid, "wx-1");
    EXPECT_EQ(a->headimgurl, "h");
    auto partial = readLoginAnswer(R"({"result":"ok","content":{"unionid":"wx-1"}})");
    ASSERT_TRUE(partial);
    // With nickname and headimgurl missing, even the unionid that was sent is not reported.
    EXPECT_FALSE(partial->unionid);
    EXPECT_FALSE(readLoginAnswer("<html>"));
    EXPECT_FALSE(readLoginAnswer(R"({"result":true})"));
}

}  // namespace
}  // namespace xqtest
