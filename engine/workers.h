// The main-thread queue and the worker runner. A job runs on its own thread on copies of what
// it needs and touches no node; its result is posted to the queue and applied in the next
// frame, on the main thread, unless the owner node died meanwhile.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/node.h"

namespace xq {

class MainQueue {
public:
    // Any thread.
    void post(std::function<void()> fn);
    // Main thread: runs everything posted before the call.
    void drain();
    size_t size() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

class Workers {
public:
    explicit Workers(MainQueue& queue) : queue_(queue) {}
    ~Workers();  // joins every job still running

    template <class R>
    void run(Node* owner, std::function<R()> job, std::function<void(R)> done) {
        NodeRef ref(owner);
        start([this, ref, job = std::move(job), done = std::move(done)] {
            auto result = std::make_shared<R>(job());
            queue_.post([ref, done, result] {
                if (ref.alive()) done(std::move(*result));
            });
        });
    }
    // Jobs started and not yet posted.
    int busy() const { return busy_.load(); }
    // Blocks until no job is running (test driver: makes worker results land deterministically).
    void waitIdle();

private:
    void start(std::function<void()> body);
    MainQueue& queue_;
    std::atomic<int> busy_{0};
    std::mutex mutex_;
    std::condition_variable idle_;
    struct Job {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Job> threads_;
};

}  // namespace xq
