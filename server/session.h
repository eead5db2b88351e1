#pragma once
// Session tokens: 32 random bytes in hex for the client, their SHA-256 in hex for the store;
// request ids are kept as the same hash. The rate limits of registrations, unknown uids and
// event reports.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace xqs {

std::string newSessionToken();
std::string hashToken(const std::string& token);
// What the store keeps of a client's request id: it may open a kept answer, like a token. Half
// the digest (128 bits) is plenty for a key kept with its uid, and it is kept once per grant in
// the answers, their index and the ledger.
inline std::string hashRequestId(const std::string& id) {
    return hashToken(id).substr(0, 32);
}

// A session token masked with a key made from the device proof and the request id it was
// handed out for, and unmasked again with the same two (hex in, hex out; "" when the token is
// not 64 hex digits).
std::string maskToken(const std::string& token, const std::string& proof,
                      const std::string& requestId);

// Token buckets in two tables of fixed size, found by two hashes of the key: O(1) per request
// and the same memory for ten keys or ten million. Keys that share a slot share its bucket;
// a key is refused only when both its buckets are empty, so sharing refuses a key sooner only
// when both its slots are crowded, and never lets one through later.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    // burst requests at once, then perMinute a minute; slots per table.
    RateLimiter(double burst, double perMinute, size_t slots = size_t{1} << 16);
    // Takes one request from key's buckets; false when they are empty.
    bool take(std::string_view key) { return take(key, Clock::now()); }
    bool take(std::string_view key, Clock::time_point now);

private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    double refilled(const Bucket& b, Clock::time_point now) const;
    const double burst_;
    const double perMinute_;
    const size_t mask_;
    std::mutex mutex_;
    std::vector<Bucket> first_, second_;
};

}  // namespace xqs
