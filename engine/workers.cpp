/*
 * Hands work between threads through two mutex-guarded lists: closures waiting for the main
 * thread, and job threads waiting to be joined. A job's body posts its result before the thread
 * counts itself idle, and the result runs when the main thread next drains the queue. Neither
 * drain() nor the destructor holds its lock while running closures or joining.
 */
#include "engine/workers.h"

#include <algorithm>
#include <chrono>

#include "engine/log.h"

namespace xq {

void MainQueue::post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
    posted_.notify_one();
    // The hook runs with mutex_ held, so it must not call back into this queue: the mutex is not
    // recursive.
    if (wake_) wake_();
}

void MainQueue::waitFor(double seconds) {
    std::unique_lock lock(mutex_);
    posted_.wait_for(lock, std::chrono::duration<double>(std::max(0.0, seconds)),
                     [this] { return !queue_.empty(); });
}

void MainQueue::setWake(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

void MainQueue::drain() {
    std::deque<std::function<void()>> now;
    {
        std::lock_guard lock(mutex_);
        // Swapping the queue out lets the closures post again without deadlock; what they post
        // waits for the next drain.
        now.swap(queue_);
    }
    for (auto& fn : now) fn();
}

size_t MainQueue::size() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void Workers::jobFailed(const NodeRef& owner, const Failed& failed, const std::string& why) {
    if (!owner.alive()) return;
    if (failed) {
        failed(why);
        return;
    }
    logError("worker job for " + owner->path() + " failed: " + why);
}

void Workers::start(std::function<void()> body) {
    std::lock_guard lock(mutex_);
    // Reap finished threads so a long run does not collect them.
    std::erase_if(threads_, [](Job& j) {
        if (!j.done->load()) return false;
        // The flag is set under mutex_, so once it reads true here the thread needs the lock no
        // more and this join cannot deadlock.
        j.thread.join();
        return true;
    });
    ++busy_;
    auto done = std::make_shared<std::atomic<bool>>(false);
    threads_.push_back({std::thread([this, done, body = std::move(body)] {
                            body();
                            std::lock_guard l(mutex_);
                            --busy_;
                            done->store(true);
                            idle_.notify_all();
                        }),
                        done});
    peak_ = std::max(peak_.load(), static_cast<int>(threads_.size()));
}

void Workers::waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return busy_.load() == 0; });
}

Workers::~Workers() {
    std::vector<Job> all;
    {
        std::lock_guard lock(mutex_);
        all.swap(threads_);
    }
    for (auto& j : all)
        if (j.thread.joinable()) j.thread.join();
}

}  // namespace xq
