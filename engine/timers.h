// Timers owned by nodes: after(seconds) and repeating every(seconds). A timer never fires once
// its owner is destroyed, and may cancel itself while it runs. A timer never fires in the frame
// that made it, so a zero delay means "next frame" and a timer that re-arms itself with no
// delay cannot hold the frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/node.h"

namespace xq {

class Timers;

// Cancels a timer; harmless after the timer has fired or its owner died.
class TimerHandle {
public:
    TimerHandle() = default;
    void cancel();
    bool pending() const;

private:
    friend class Timers;
    struct State;
    explicit TimerHandle(std::shared_ptr<State> s) : state_(std::move(s)) {}
    std::shared_ptr<State> state_;
};

class Timers {
public:
    // Runs fn once, seconds of engine time from now.
    TimerHandle after(Node* owner, double seconds, std::function<void()> fn);
    // Runs fn every interval seconds; times < 0 repeats for ever.
    TimerHandle every(Node* owner, double interval, std::function<void()> fn, int times = -1);
    // Fires every timer due at engine time now, in due order.
    void step(double now);
    size_t size() const { return timers_.size(); }
    // Engine time of the earliest live timer; infinity when none is left.
    double nextDue() const;

private:
    friend class Engine;
    std::vector<std::shared_ptr<TimerHandle::State>> timers_;
    double now_ = 0;
    uint64_t serial_ = 0;
};

struct TimerHandle::State {
    NodeRef owner;
    double due = 0, interval = 0, made = 0;
    int remaining = 1;
    uint64_t serial = 0;
    bool cancelled = false;
    std::function<void()> fn;
};

}  // namespace xq
