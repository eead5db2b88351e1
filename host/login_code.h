// Login codes the game server's stand-in identity provider accepts (rules/login_code.h), signed
// with HMAC-SHA256 under the key the host shares with the server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace xq {

struct LoginIdentity {
    std::string unionid, nickname, headimgurl;
};

// The code for identity, valid until the unix time expires.
std::string issueLoginCode(const std::string& key, const LoginIdentity& identity, int64_t expires);

// The key in file: its whole content less trailing line ends; nullopt when the file cannot be
// read or holds nothing.
std::optional<std::string> readLoginKey(const std::string& file);

}  // namespace xq
