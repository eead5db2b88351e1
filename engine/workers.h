// The main-thread queue and the worker runner. A job runs on its own thread on copies of what
// it needs and touches no node; its result is posted to the queue and applied in the next
// frame, on the main thread, unless the owner node died meanwhile. A job that throws ends as an
// error result: failed(what) runs instead of done (or the error is logged when there is no
// failed), so one bad job cannot end the process.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/node.h"

namespace xq {

class MainQueue {
public:
    // Any thread. Wakes a waitFor() and calls the wake hook (a window's event wait).
    void post(std::function<void()> fn);
    // Main thread: waits until something is posted or the seconds have passed.
    void waitFor(double seconds);
    // Called from post() on the posting thread; empty: none.
    void setWake(std::function<void()> wake);
    // Main thread: runs everything posted before the call.
    void drain();
    size_t size() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> queue_;
    std::function<void()> wake_;
};

class Workers {
public:
    explicit Workers(MainQueue& queue) : queue_(queue) {}
    ~Workers();  // joins every job still running

    using Failed = std::function<void(const std::string& what)>;

    template <class R>
    void run(Node* owner, std::function<R()> job, std::function<void(R)> done, Failed failed = {}) {
        NodeRef ref(owner);
        start(
            [this, ref, job = std::move(job), done = std::move(done), failed = std::move(failed)] {
                std::shared_ptr<R> result;
                std::string why;
                try {
                    result = std::make_shared<R>(job());
                } catch (const std::exception& e) {
                    why = e.what();
                } catch (...) {
                    why = "unknown exception";
                }
                if (result) {
                    queue_.post([ref, done, result] {
                        if (ref.alive()) done(std::move(*result));
                    });
                } else {
                    queue_.post([ref, failed, why] { jobFailed(ref, failed, why); });
                }
            });
    }
    // Jobs started and not yet posted.
    int busy() const { return busy_.load(); }
    // The most job threads held at once (finished ones count until joined).
    int peakThreads() const { return peak_.load(); }
    // Blocks until no job is running (test driver: makes worker results land deterministically).
    void waitIdle();

private:
    static void jobFailed(const NodeRef& owner, const Failed& failed, const std::string& why);
    void start(std::function<void()> body);
    MainQueue& queue_;
    std::atomic<int> busy_{0};
    std::atomic<int> peak_{0};
    std::mutex mutex_;
    std::condition_variable idle_;
    struct Job {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Job> threads_;
};

}  // namespace xq
