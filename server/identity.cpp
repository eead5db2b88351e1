/*
 * Checks and issues login codes whose body is signed with HMAC-SHA256 under a shared key. Both
 * directions go through the same mac(), so a code from issue() matches wherever the key is the
 * same. Nothing is remembered here: a verified code's signature goes back to the caller, as the
 * mark of a used code.
 */
#include "server/identity.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "rules/login_code.h"
#include "server/hex.h"
#include "server/params.h"

namespace xqs {

namespace {

constexpr size_t MAX_CODE = 4096;

std::string mac(const std::string& key, const std::string& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &len);
    return toHex(out, len);
}

}  // namespace

std::optional<LoginIdentity> IdentityProvider::verify(const std::string& code, int64_t now) const {
    // The length is bounded first, so an overlong code costs neither parsing nor hashing.
    if (!key_ || key_->empty() || code.size() > MAX_CODE) return std::nullopt;
    auto parts = XQ::SplitLoginCode(code);
    if (!parts) return std::nullopt;
    const std::string& sig = parts->signature;
    std::string expected = mac(*key_, parts->body);
    // CRYPTO_memcmp takes equally long wherever the bytes differ, but it reads sig.size() bytes of
    // both, so the lengths have to match first.
    if (sig.size() != expected.size() || CRYPTO_memcmp(sig.data(), expected.data(), sig.size()))
        return std::nullopt;
    auto claims = XQ::ReadLoginClaims(parts->body);
    // With now = 1000, expiries from 1000 to 87400 pass, both ends included.
    if (!claims || claims->unionid.empty() || claims->exp < now ||
        claims->exp > now + MAX_CODE_LIFETIME)
        return std::nullopt;
    for (const std::string* text : {&claims->unionid, &claims->nickname, &claims->headimgurl})
        if (!isCleanUtf8(*text)) return std::nullopt;
    return LoginIdentity{claims->unionid, claims->nickname, claims->headimgurl, sig};
}

std::string IdentityProvider::issue(const std::string& key, const std::string& unionid,
                                    const std::string& nickname, const std::string& headimgurl,
                                    int64_t expires) {
    return XQ::IssueLoginCode({unionid, nickname, headimgurl, expires},
                              [&key](const std::string& body) { return mac(key, body); });
}

}  // namespace xqs
