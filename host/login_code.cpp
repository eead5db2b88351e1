/*
 * Makes signed login codes and loads the key that signs them. The identity and expiry become JSON,
 * then hex, and the signature is computed over that hex text.
 */
#include "host/login_code.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace xq {

namespace {

// High four bits first: the byte 0x2f becomes "2f".
std::string toHex(const unsigned char* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out.push_back(digits[p[i] >> 4]);
        out.push_back(digits[p[i] & 15]);
    }
    return out;
}

}  // namespace

std::string issueLoginCode(const std::string& key, const LoginIdentity& identity, int64_t expires) {
    nlohmann::json payload = {{"unionid", identity.unionid},
                              {"nickname", identity.nickname},
                              {"headimgurl", identity.headimgurl},
                              {"exp", expires}};
    std::string text = payload.dump();
    std::string body = toHex(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    // Sized for OpenSSL's largest digest; HMAC sets len to 32 for SHA-256, so the signature is 64
    // hex digits.
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(body.data()), body.size(), mac, &len);
    return body + "." + toHex(mac, len);
}

// Only line ends are trimmed: "abc" followed by a line end gives "abc", but a trailing space stays
// part of the key.
std::optional<std::string> readLoginKey(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    std::string key = s.str();
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
    if (key.empty()) return std::nullopt;
    return key;
}

}  // namespace xq
