#pragma once
// Session tokens: 32 random bytes in hex for the client, their SHA-256 in hex for the store.
// The rate limit of registrations and unknown-uid answers per peer address.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace xqs {

std::string newSessionToken();
std::string hashToken(const std::string& token);

// A token bucket per address: burst requests at once, then perMinute a minute.
class AddressLimiter {
public:
    using Clock = std::chrono::steady_clock;
    AddressLimiter(double burst, double perMinute) : burst_(burst), perMinute_(perMinute) {}
    // Takes one request from addr's bucket; false when it is empty.
    bool take(const std::string& addr);

private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    double burst_;
    double perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace xqs
