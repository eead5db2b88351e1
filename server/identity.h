#pragma once
// The stand-in identity provider behind "/seesionkey_xcx". The desktop host issues login codes
// (rules/login_code.h) signed with a key it shares with the server (a key file, never compiled
// in). A code resolves once, before it expires; without a key every code fails. A code may live a
// day at most, so that a used code need be remembered only that long.

#include <cstdint>
#include <optional>
#include <string>

namespace xqs {

struct LoginIdentity {
    std::string unionid, nickname, headimgurl;
    std::string signature;  // hex; what marks the code as used
};

constexpr int64_t MAX_CODE_LIFETIME = 86400;

class IdentityProvider {
public:
    explicit IdentityProvider(std::optional<std::string> key) : key_(std::move(key)) {}

    // Checks the form, signature and expiry of a code (not whether it was used already).
    std::optional<LoginIdentity> verify(const std::string& code, int64_t now) const;

    // Makes a code; the desktop host does the same with its copy of the key.
    static std::string issue(const std::string& key, const std::string& unionid,
                             const std::string& nickname, const std::string& headimgurl,
                             int64_t expires);

private:
    std::optional<std::string> key_;
};

}  // namespace xqs
