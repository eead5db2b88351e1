#include "server/identity.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <nlohmann/json.hpp>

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
    if (!key_ || key_->empty() || code.size() > MAX_CODE) return std::nullopt;
    auto dot = code.find('.');
    if (dot == std::string::npos) return std::nullopt;
    std::string body = code.substr(0, dot);
    std::string sig = code.substr(dot + 1);
    std::string expected = mac(*key_, body);
    if (sig.size() != expected.size() || CRYPTO_memcmp(sig.data(), expected.data(), sig.size()))
        return std::nullopt;
    auto payload = fromHex(body);
    if (!payload) return std::nullopt;
    auto j = nlohmann::json::parse(*payload, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    auto str = [&](const char* k) -> std::optional<std::string> {
        auto it = j.find(k);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        std::string v = it->get<std::string>();
        if (!isCleanUtf8(v)) return std::nullopt;
        return v;
    };
    auto unionid = str("unionid"), nickname = str("nickname"), head = str("headimgurl");
    auto exp = j.find("exp");
    if (!unionid || unionid->empty() || !nickname || !head || exp == j.end() ||
        !exp->is_number_integer() || exp->get<int64_t>() < now ||
        exp->get<int64_t>() > now + MAX_CODE_LIFETIME) {
        return std::nullopt;
    }
    return LoginIdentity{*unionid, *nickname, *head, sig};
}

std::string IdentityProvider::issue(const std::string& key, const std::string& unionid,
                                    const std::string& nickname, const std::string& headimgurl,
                                    int64_t expires) {
    nlohmann::json payload = {
        {"unionid", unionid}, {"nickname", nickname}, {"headimgurl", headimgurl}, {"exp", expires}};
    std::string text = payload.dump();
    std::string body = toHex(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return body + "." + mac(key, body);
}

}  // namespace xqs
