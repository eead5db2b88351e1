/*
 * Keeps timers in one flat list of shared states and runs their callbacks from step(). after() is
 * every() with a count of one. A returned handle shares its state with the list, so cancel() just
 * sets a flag, and step() drops the entry when it next sweeps. step() also sets the clock now_,
 * from which new timers count their due time.
 */
#include "engine/timers.h"

#include <algorithm>
#include <limits>

namespace xq {

void TimerHandle::cancel() {
    if (state_) state_->cancelled = true;
}

bool TimerHandle::pending() const {
    return state_ && !state_->cancelled && state_->remaining != 0 && state_->owner.alive();
}

TimerHandle Timers::after(Node* owner, double seconds, std::function<void()> fn) {
    return every(owner, seconds, std::move(fn), 1);
}

TimerHandle Timers::every(Node* owner, double interval, std::function<void()> fn, int times) {
    auto s = std::make_shared<TimerHandle::State>();
    s->owner = owner;
    s->interval = std::max(0.0, interval);
    s->due = now_ + s->interval;
    s->made = now_;
    s->remaining = times;
    s->serial = serial_++;
    s->fn = std::move(fn);
    timers_.push_back(s);
    return TimerHandle(s);
}

double Timers::nextDue() const {
    double due = std::numeric_limits<double>::infinity();
    for (auto& s : timers_)
        if (!s->cancelled && s->remaining != 0 && s->owner.alive()) due = std::min(due, s->due);
    return due;
}

void Timers::step(double now) {
    now_ = now;
    constexpr double kEpsilon = 1e-9;
    auto dead = [](const std::shared_ptr<TimerHandle::State>& s) {
        return s->cancelled || s->remaining == 0 || !s->owner.alive();
    };
    // Fire in due order; a repeating timer behind by several intervals fires once per interval.
    while (true) {
        // Sweeps again before each pick, since the last callback may have cancelled timers or
        // destroyed their owners.
        std::erase_if(timers_, dead);
        std::shared_ptr<TimerHandle::State> next;
        for (auto& s : timers_)
            if (s->due <= now + kEpsilon && s->made < now - kEpsilon &&
                (!next || s->due < next->due || (s->due == next->due && s->serial < next->serial)))
                next = s;
        if (!next) break;
        if (next->remaining > 0) --next->remaining;
        // With interval 0.5 and due 1.0, a step to 2.1 fires for 1.0, 1.5 and 2.0. The state moves
        // on before the call, so the callback sees it up to date.
        next->due =
            next->interval > 0 ? next->due + next->interval : now + 2 * kEpsilon;  // 0: once a step
        auto fn = next->fn;
        fn();
    }
}

}  // namespace xq
