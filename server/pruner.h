#pragma once
// The pruner: a thread of its own that deletes what is no longer needed (answers kept for
// retries past the time a retry can come, old event reports, expired sessions, used login
// codes), a small batch at a time, so that the store's writer never waits long behind it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "server/clock.h"
#include "server/store/store.h"

namespace xqs {

// How long each kind of row is kept, in seconds.
struct RetentionPolicy {
    int64_t answerSeconds = 7 * 86400;
    int64_t eventSeconds = 30 * 86400;
    int64_t sessionIdleSeconds = 30 * 86400;
    int64_t loginCodeSeconds = 86400;  // longer than any code may live
};

class Pruner {
public:
    // Starts at once with a first round, then one round each interval.
    Pruner(Store& store, const Clock& clock, RetentionPolicy policy,
           std::chrono::milliseconds interval = std::chrono::minutes(1));
    ~Pruner();
    Pruner(const Pruner&) = delete;
    Pruner& operator=(const Pruner&) = delete;

    // The cut-off times of now.
    Retention retentionAt(int64_t now) const;

private:
    void run();

    Store& store_;
    const Clock& clock_;
    const RetentionPolicy policy_;
    const std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace xqs
