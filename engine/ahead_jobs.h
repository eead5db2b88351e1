// Work done ahead on a few threads of its own (pictures decoded while a window opens), each job
// under a key its result is taken by. Taking a job that no thread has begun runs it on the
// taker's thread, so the main thread only ever waits on a job under way: a thread asked for may
// not have started yet (a browser starts one only between frames), and one that never starts
// must not stop the frame that needs its work. Jobs must not throw.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace xq {

template <class T>
class AheadJobs {
public:
    explicit AheadJobs(int threads) : threads_(threads) {}
    // Drops the jobs no thread has begun and waits for those under way.
    ~AheadJobs() {
        {
            std::lock_guard lock(mutex_);
            for (const std::string& key : queue_) jobs_.erase(key);
            queue_.clear();
        }
        for (Worker& w : workers_) w.thread.join();
    }
    AheadJobs(const AheadJobs&) = delete;
    AheadJobs& operator=(const AheadJobs&) = delete;

    // Nothing when key is already asked for.
    void submit(const std::string& key, std::function<T()> job) {
        std::lock_guard lock(mutex_);
        if (jobs_.count(key)) return;
        jobs_[key].job = std::move(job);
        queue_.push_back(key);
        // Threads that ran out of work are joined here before any other is started.
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (!it->done) {
                ++it;
                continue;
            }
            it->thread.join();
            it = workers_.erase(it);
        }
        if (static_cast<int>(workers_.size()) < threads_) {
            workers_.emplace_back();
            Worker& w = workers_.back();
            w.thread = std::thread([this, &w] { work(w); });
        }
    }

    bool has(const std::string& key) const {
        std::lock_guard lock(mutex_);
        return jobs_.count(key) > 0;
    }

    // key's result: at once when done, after the thread that runs it when under way, made here
    // when no thread has begun it; nothing when key was not asked for.
    std::optional<T> take(const std::string& key) {
        std::unique_lock lock(mutex_);
        auto it = jobs_.find(key);
        if (it == jobs_.end()) return std::nullopt;
        if (it->second.state == State::QUEUED) {
            std::function<T()> job = std::move(it->second.job);
            jobs_.erase(it);
            queue_.erase(std::find(queue_.begin(), queue_.end(), key));
            lock.unlock();
            return job();
        }
        finished_.wait(lock, [&] { return it->second.state == State::DONE; });
        std::optional<T> result = std::move(it->second.result);
        jobs_.erase(it);
        return result;
    }

    // The results that are done, without waiting.
    std::vector<std::pair<std::string, T>> takeDone() {
        std::lock_guard lock(mutex_);
        std::vector<std::pair<std::string, T>> out;
        for (auto it = jobs_.begin(); it != jobs_.end();) {
            if (it->second.state != State::DONE) {
                ++it;
                continue;
            }
            out.emplace_back(it->first, std::move(*it->second.result));
            it = jobs_.erase(it);
        }
        return out;
    }

    // Threads started and not yet joined.
    int threads() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(workers_.size());
    }

private:
    enum class State { QUEUED, RUNNING, DONE };
    struct Job {
        std::function<T()> job;
        std::optional<T> result;
        State state = State::QUEUED;
    };
    struct Worker {
        std::thread thread;
        bool done = false;
    };

    void work(Worker& self) {
        std::unique_lock lock(mutex_);
        while (!queue_.empty()) {
            auto it = jobs_.find(queue_.front());
            queue_.pop_front();
            it->second.state = State::RUNNING;
            std::function<T()> job = std::move(it->second.job);
            lock.unlock();
            T result = job();
            lock.lock();
            it->second.result = std::move(result);
            it->second.state = State::DONE;
            finished_.notify_all();
        }
        self.done = true;
    }

    const int threads_;
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    std::map<std::string, Job> jobs_;
    std::deque<std::string> queue_;  // keys no thread has begun, oldest first
    std::list<Worker> workers_;
};

}  // namespace xq
