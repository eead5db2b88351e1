#include "server/session.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>

#include "server/hex.h"

namespace xqs {

namespace {

// Buckets untouched this long are full again and can be forgotten.
constexpr auto FORGET_AFTER = std::chrono::minutes(10);
constexpr size_t SWEEP_AT = 100000;

}  // namespace

std::string newSessionToken() {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
    return toHex(bytes, sizeof bytes);
}

std::string hashToken(const std::string& token) {
    // Fetched once: EVP_sha256() looks the algorithm up again, under a lock every thread
    // shares, on each digest.
    static EVP_MD* const SHA256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!SHA256 || EVP_Digest(token.data(), token.size(), digest, &len, SHA256, nullptr) != 1)
        throw std::runtime_error("sha256 failed");
    return toHex(digest, len);
}

bool AddressLimiter::take(const std::string& addr) {
    auto now = Clock::now();
    std::lock_guard lock(mutex_);
    if (buckets_.size() >= SWEEP_AT) {
        std::erase_if(buckets_, [&](const auto& kv) { return now - kv.second.at > FORGET_AFTER; });
    }
    auto [it, fresh] = buckets_.try_emplace(addr, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
        double minutes = std::chrono::duration<double, std::ratio<60>>(now - b.at).count();
        b.tokens = std::min(burst_, b.tokens + minutes * perMinute_);
        b.at = now;
    }
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

}  // namespace xqs
