// Condition waits for tests: poll until something holds, never a fixed sleep. The deadline is
// generous so that only a hang reaches it, however slow the machine or the sanitizer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace xqtest {

constexpr std::chrono::seconds WAIT_DEADLINE{60};

// True once pred holds; false when the deadline passed first. `step` runs between polls (an
// engine frame, a queue drain).
inline bool WaitUntil(const std::function<bool()>& pred,
                      std::chrono::milliseconds deadline = WAIT_DEADLINE,
                      const std::function<void()>& step = {}) {
    auto until = std::chrono::steady_clock::now() + deadline;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        if (step) step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A gate a test opens: a peer's handler waits on it instead of on the clock.
class Gate {
public:
    void open() {
        {
            std::lock_guard<std::mutex> l(m_);
            open_ = true;
        }
        cv_.notify_all();
    }
    // False when the deadline passed with the gate still shut.
    bool wait(std::chrono::milliseconds deadline = WAIT_DEADLINE) {
        std::unique_lock<std::mutex> l(m_);
        return cv_.wait_for(l, deadline, [this] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

}  // namespace xqtest
