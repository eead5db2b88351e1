/*
 * Packs login claims into a dotted text code and takes such a code apart again. Issuing turns the
 * claims into JSON, then hex, and appends the MAC; reading goes through SplitLoginCode, then
 * ReadLoginClaims. Neither of those two compares the signature or tests whether exp has passed;
 * that stays with the caller.
 */
#include "rules/login_code.h"

#include <nlohmann/json.hpp>

namespace XQ {

std::string HexOf(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // unsigned char keeps bytes from 0x80 up positive, so both indices stay within 0 to 15; 0xAB
    // gives "ab".
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::optional<std::string> BytesOfHex(const std::string& s) {
    // An even length also guarantees that s[i + 1] exists in the loop.
    if (s.size() % 2) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    out.reserve(s.size() / 2);
    for (size_t i = 0; i < s.size(); i += 2) {
        int hi = nibble(s[i]), lo = nibble(s[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

std::string IssueLoginCode(const LoginClaims& claims, const LoginMac& mac) {
    nlohmann::json payload = {{"unionid", claims.unionid},
                              {"nickname", claims.nickname},
                              {"headimgurl", claims.headimgurl},
                              {"exp", claims.exp}};
    std::string body = HexOf(payload.dump());
    // The MAC covers the hex text itself, so a reader can recompute it from the received body
    // without rebuilding the JSON.
    return body + "." + mac(body);
}

std::optional<LoginCodeParts> SplitLoginCode(const std::string& code) {
    auto dot = code.find('.');
    if (dot == std::string::npos) return std::nullopt;
    return LoginCodeParts{code.substr(0, dot), code.substr(dot + 1)};
}

std::optional<LoginClaims> ReadLoginClaims(const std::string& body) {
    auto text = BytesOfHex(body);
    if (!text) return std::nullopt;
    auto j = nlohmann::json::parse(*text, nullptr, false);
    // A failed parse yields a discarded value, which is no object either, so one test catches
    // both.
    if (!j.is_object()) return std::nullopt;
    LoginClaims c;
    for (auto [key, field] : {std::pair{"unionid", &c.unionid},
                              {"nickname", &c.nickname},
                              {"headimgurl", &c.headimgurl}}) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        *field = it->get<std::string>();
    }
    auto exp = j.find("exp");
    if (exp == j.end() || !exp->is_number_integer()) return std::nullopt;
    c.exp = exp->get<int64_t>();
    return c;
}

}  // namespace XQ
