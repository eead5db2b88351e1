// The login code the desktop host issues and the game server's stand-in identity provider
// accepts, written once for both:
//
//     code = hex(payload) "." hex(MAC(key, hex(payload)))
//     payload = {"unionid": ..., "nickname": ..., "headimgurl": ..., "exp": unix seconds}
//
// The MAC is HMAC-SHA256 under the key the two share; each side computes it with its own crypto
// library and hands it in, so this stays plain text handling.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace XQ {

struct LoginClaims {
    std::string unionid, nickname, headimgurl;
    int64_t exp = 0;  // unix seconds
};

// The lower-case hex of the MAC of body.
using LoginMac = std::function<std::string(const std::string& body)>;

std::string IssueLoginCode(const LoginClaims& claims, const LoginMac& mac);

// A code split at its dot: the hex payload and the hex signature.
struct LoginCodeParts {
    std::string body, signature;
};
std::optional<LoginCodeParts> SplitLoginCode(const std::string& code);

// The claims a body carries: hex of a JSON object with the three strings and an integer "exp";
// nullopt for anything else.
std::optional<LoginClaims> ReadLoginClaims(const std::string& body);

// Lower-case hex of bytes, and back (nullopt for an odd length or any other character): how the
// code's parts, and the server's tokens and digests, travel.
std::string HexOf(const std::string& bytes);
std::optional<std::string> BytesOfHex(const std::string& hex);

}  // namespace XQ
