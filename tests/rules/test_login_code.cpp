// The login code's text form on its own: what the host writes, the server reads back; anything
// else in its place is no claim.
#include <gtest/gtest.h>

#include "rules/login_code.h"

namespace xqtest {
namespace {

using XQ::LoginClaims;

TEST(LoginCode, IssuedClaimsReadBackAndCarryTheMacOfTheirBody) {
    LoginClaims in{"wx-union-1", "棋手", "7", 1893456000};
    std::string seen;
    std::string code = XQ::IssueLoginCode(in, [&](const std::string& body) {
        seen = body;
        return std::string("abc123");
    });
    auto parts = XQ::SplitLoginCode(code);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->body, seen);
    EXPECT_EQ(parts->signature, "abc123");
    auto out = XQ::ReadLoginClaims(parts->body);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->unionid, in.unionid);
    EXPECT_EQ(out->nickname, in.nickname);
    EXPECT_EQ(out->headimgurl, in.headimgurl);
    EXPECT_EQ(out->exp, in.exp);
}

TEST(LoginCode, MalformedBodiesAreNoClaims) {
    const std::string bodies[] = {
        "",
        "abc",                                                                      // odd length
        "zz",                                                                       // no hex
        XQ::HexOf("[1,2]"),                                                         // no object
        XQ::HexOf(R"({"unionid":"u","nickname":"n","headimgurl":"h"})"),            // no exp
        XQ::HexOf(R"({"unionid":"u","nickname":"n","headimgurl":"h","exp":"1"})"),  // exp as text
        XQ::HexOf(R"({"unionid":1,"nickname":"n","headimgurl":"h","exp":1})"),      // id as number
        XQ::HexOf(R"({"nickname":"n","headimgurl":"h","exp":1})"),                  // no id
    };
    for (const std::string& body : bodies) EXPECT_FALSE(XQ::ReadLoginClaims(body)) << body;
    EXPECT_FALSE(XQ::SplitLoginCode("no-dot"));
    EXPECT_EQ(XQ::BytesOfHex(XQ::HexOf("\x01\xff")), "\x01\xff");
    EXPECT_FALSE(XQ::BytesOfHex("0A")) << "upper case is no lower-case hex";
}

}  // namespace
}  // namespace xqtest
