#include "host/login_code.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <fstream>
#include <sstream>

#include "rules/login_code.h"

namespace xq {

std::string issueLoginCode(const std::string& key, const LoginIdentity& identity, int64_t expires) {
    return XQ::IssueLoginCode(
        {identity.unionid, identity.nickname, identity.headimgurl, expires},
        [&key](const std::string& body) {
            unsigned char mac[EVP_MAX_MD_SIZE];
            unsigned int len = 0;
            HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
                 reinterpret_cast<const unsigned char*>(body.data()), body.size(), mac, &len);
            return XQ::HexOf(std::string(reinterpret_cast<const char*>(mac), len));
        });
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
