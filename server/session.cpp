/*
 * Makes session tokens, hashes and masks them, and limits how often a key may ask. The hash serves
 * twice: as the stored form of a token and as the key stream of maskToken, which works because
 * token and digest are both 64 hex digits. The limiter keeps no list of keys, just two tables of
 * buckets under one mutex, and works out the refill when a bucket is next used.
 */
#include "server/session.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <stdexcept>

#include "server/hex.h"

namespace xqs {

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
    // A failed fetch leaves the static null for good, so later calls throw as well.
    if (!SHA256 || EVP_Digest(token.data(), token.size(), digest, &len, SHA256, nullptr) != 1)
        throw std::runtime_error("sha256 failed");
    return toHex(digest, len);
}

std::string maskToken(const std::string& token, const std::string& proof,
                      const std::string& requestId) {
    std::string key = hashToken("token-mask\n" + proof + "\n" + requestId);
    if (token.size() != key.size()) return "";
    static const char* digits = "0123456789abcdef";
    std::string out(token.size(), '0');
    for (size_t i = 0; i < token.size(); ++i) {
        auto value = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };
        int a = value(token[i]), b = value(key[i]);
        if (a < 0) return "";
        // XOR undoes itself: token digit c (12) with key digit a (10) gives 6, and 6 with a gives
        // c again.
        out[i] = digits[a ^ b];
    }
    return out;
}

// Slots are rounded up to a power of two so that a mask can pick one: 1000 becomes 1024, mask
// 1023.
RateLimiter::RateLimiter(double burst, double perMinute, size_t slots)
    : burst_(burst),
      perMinute_(perMinute),
      mask_(std::bit_ceil(std::max<size_t>(slots, 2)) - 1),
      first_(mask_ + 1, Bucket{burst, Clock::time_point{}}),
      second_(mask_ + 1, Bucket{burst, Clock::time_point{}}) {}

double RateLimiter::refilled(const Bucket& b, Clock::time_point now) const {
    if (b.at == Clock::time_point{}) return burst_;
    // With 30 a minute, 4 tokens left 6 seconds ago are now 4 + 0.1 x 30 = 7, capped at burst_.
    // The clock is read before the lock is taken, so now may be slightly older than b.at; that
    // counts as no time passed.
    double minutes = std::chrono::duration<double, std::ratio<60>>(now - b.at).count();
    return std::min(burst_, b.tokens + std::max(0.0, minutes) * perMinute_);
}

bool RateLimiter::take(std::string_view key, Clock::time_point now) {
    size_t h = std::hash<std::string_view>{}(key);
    // The second slot from the other half of a mixed hash, so that two keys sharing one slot
    // seldom share the other.
    uint64_t mixed = (static_cast<uint64_t>(h) ^ 0x9e3779b97f4a7c15ULL) * 0xbf58476d1ce4e5b9ULL;
    Bucket& a = first_[h & mask_];
    Bucket& b = second_[(mixed >> 32) & mask_];
    std::lock_guard lock(mutex_);
    double ta = refilled(a, now), tb = refilled(b, now);
    bool allowed = std::max(ta, tb) >= 1;
    // Both buckets pay, though one with a whole token is enough: 0.4 and 2 become 0 and 1. A
    // refusal costs nothing, so asking again does not put off the refill.
    a = {allowed ? std::max(0.0, ta - 1) : ta, now};
    b = {allowed ? std::max(0.0, tb - 1) : tb, now};
    return allowed;
}

}  // namespace xqs
