/*
 * Runs rounds of deletion on a background thread for as long as the object lives. Each round fixes
 * its cut-off times once, then calls the store in batches until one deletes nothing, and sleeps
 * until the next round. The mutex guards only the stop flag, which the destructor sets to wake the
 * thread from either wait.
 */
#include "server/pruner.h"

#include "server/log.h"

namespace xqs {

namespace {

// Rows per table in one transaction: a few milliseconds of the write lock.
constexpr int BATCH = 500;
// Between two batches, room for the writer.
constexpr auto PAUSE = std::chrono::milliseconds(20);

}  // namespace

Pruner::Pruner(Store& store, const Clock& clock, RetentionPolicy policy,
               std::chrono::milliseconds interval)
    : store_(store), clock_(clock), policy_(policy), interval_(interval) {
    thread_ = std::thread([this] { run(); });
}

Pruner::~Pruner() {
    {
        // Set under the mutex, so the flag cannot change between the thread's test of it and its
        // sleep, which would lose the wake-up.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

Retention Pruner::retentionAt(int64_t now) const {
    return {.answersBefore = now - policy_.answerSeconds,
            .eventsBefore = now - policy_.eventSeconds,
            .sessionsBefore = now - policy_.sessionIdleSeconds,
            .codesBefore = now - policy_.loginCodeSeconds};
}

void Pruner::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Released for the whole round: the destructor can set the flag while the store works, and
        // the pause below locks the same mutex, which would deadlock if it were still held.
        lock.unlock();
        Retention r = retentionAt(clock_.now());
        int64_t total = 0;
        bool more = true;
        while (more) {
            int64_t gone = 0;
            try {
                gone = store_.prune(r, BATCH);
            } catch (const std::exception& e) {
                // A failure leaves gone at 0, which ends the round; the next one tries again after
                // the interval.
                logLimited("prune", "error: pruning: " + logSafe(e.what(), 200));
            }
            total += gone;
            more = gone > 0;
            std::unique_lock pause(mutex_);
            // Even a wait of zero tests the flag, so a stop is noticed after every batch.
            if (wake_.wait_for(pause, more ? PAUSE : std::chrono::milliseconds(0),
                               [&] { return stopping_; }))
                return;
        }
        if (total > 0) logLine("pruned " + std::to_string(total) + " old rows");
        lock.lock();
        wake_.wait_for(lock, interval_, [&] { return stopping_; });
    }
}

}  // namespace xqs
