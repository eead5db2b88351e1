/*
 * Moves node properties over time: factories build a tween from closures that read a start value
 * and write blended ones, and play() registers it with a TweenManager. Once per step the manager
 * hands elapsed seconds to advance(), which works off the delay, reads the start value, maps
 * progress through an ease and applies it. advance() returns -1 while there is more to do,
 * otherwise the seconds it did not use. A Sequence relies on that result to pass leftover time
 * from part to part, so chained animations lose no time at the joins. Callbacks may add, kill or
 * release tweens, hence the copies of lists, functions and shared pointers made before they run.
 */
#include "engine/tween.h"

#include <tweeny/easing.h>

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace xq {

// Maps progress t to eased progress. Both ends are clamped first, so a finished tween lands
// exactly on 0 or 1 whatever the curve's rounding. In between, the Back and Elastic curves leave
// the 0..1 range, so setters must accept values beyond the start and target.
float applyEase(Ease ease, float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    using E = tweeny::easing;
    switch (ease) {
        case Ease::Linear:
            return E::linear.run(t, 0.0f, 1.0f);
        case Ease::InQuad:
            return E::quadraticIn.run(t, 0.0f, 1.0f);
        case Ease::OutQuad:
            return E::quadraticOut.run(t, 0.0f, 1.0f);
        case Ease::InOutQuad:
            return E::quadraticInOut.run(t, 0.0f, 1.0f);
        case Ease::InCubic:
            return E::cubicIn.run(t, 0.0f, 1.0f);
        case Ease::OutCubic:
            return E::cubicOut.run(t, 0.0f, 1.0f);
        case Ease::InOutCubic:
            return E::cubicInOut.run(t, 0.0f, 1.0f);
        case Ease::InQuart:
            return E::quarticIn.run(t, 0.0f, 1.0f);
        case Ease::OutQuart:
            return E::quarticOut.run(t, 0.0f, 1.0f);
        case Ease::InOutQuart:
            return E::quarticInOut.run(t, 0.0f, 1.0f);
        case Ease::InQuint:
            return E::quinticIn.run(t, 0.0f, 1.0f);
        case Ease::OutQuint:
            return E::quinticOut.run(t, 0.0f, 1.0f);
        case Ease::InOutQuint:
            return E::quinticInOut.run(t, 0.0f, 1.0f);
        case Ease::InSine:
            return E::sinusoidalIn.run(t, 0.0f, 1.0f);
        case Ease::OutSine:
            return E::sinusoidalOut.run(t, 0.0f, 1.0f);
        case Ease::InOutSine:
            return E::sinusoidalInOut.run(t, 0.0f, 1.0f);
        case Ease::InExpo:
            return E::exponentialIn.run(t, 0.0f, 1.0f);
        case Ease::OutExpo:
            return E::exponentialOut.run(t, 0.0f, 1.0f);
        case Ease::InOutExpo:
            return E::exponentialInOut.run(t, 0.0f, 1.0f);
        case Ease::InCirc:
            return E::circularIn.run(t, 0.0f, 1.0f);
        case Ease::OutCirc:
            return E::circularOut.run(t, 0.0f, 1.0f);
        case Ease::InOutCirc:
            return E::circularInOut.run(t, 0.0f, 1.0f);
        case Ease::InBack:
            return E::backIn.run(t, 0.0f, 1.0f);
        case Ease::OutBack:
            return E::backOut.run(t, 0.0f, 1.0f);
        case Ease::InOutBack:
            return E::backInOut.run(t, 0.0f, 1.0f);
        case Ease::InElastic:
            return E::elasticIn.run(t, 0.0f, 1.0f);
        case Ease::OutElastic:
            return E::elasticOut.run(t, 0.0f, 1.0f);
        case Ease::InOutElastic:
            return E::elasticInOut.run(t, 0.0f, 1.0f);
        case Ease::InBounce:
            return E::bounceIn.run(t, 0.0f, 1.0f);
        case Ease::OutBounce:
            return E::bounceOut.run(t, 0.0f, 1.0f);
        case Ease::InOutBounce:
            return E::bounceInOut.run(t, 0.0f, 1.0f);
    }
    // Reached only by a value outside the enum, which then moves linearly.
    return t;
}

namespace {
// Slack in seconds for summed frame times: ten steps of 0.1 add up to slightly less than 1.0, and
// without it a one-second tween would need another frame to end.
constexpr double kEpsilon = 1e-9;
}

// local is the position within one loop, 0 to 1. Odd Yoyo loops run backwards: loop 1 at local
// 0.25 gives t = 0.75. A Yoyo tween of two loops therefore ends at its start value, since loop 1
// at local 1.0 gives t = 0.
void Tween::applyAt(long loop, double local) {
    bool forward = loopType_ != LoopType::Yoyo || loop % 2 == 0;
    float t = static_cast<float>(forward ? local : 1.0 - local);
    apply(applyEase(ease_, t));
}

void Tween::finish() {
    // Set before the callbacks run, so a rewind() made inside one of them is not overwritten
    // afterwards.
    finished_ = true;
    auto keep = shared_from_this();  // a callback may drop the last other reference
    if (onUpdate_) onUpdate_();
    if (onComplete_) {
        // Run from a copy, since the callback may replace onComplete_ while it is executing.
        auto fn = onComplete_;
        fn();
    }
}

// Moves the tween on by dt seconds. A tween that is no longer running, or whose owner is gone,
// hands dt back whole, so a sequence passes over it without losing time.
double Tween::advance(double dt) {
    if (!running()) return dt;
    if (ownerGone()) {
        killed_ = true;
        return dt;
    }
    double rem = dt;
    if (delayLeft_ > 0) {
        if (rem < delayLeft_ - kEpsilon) {
            delayLeft_ -= rem;
            return -1;
        }
        // Only the time beyond the delay counts as movement: 0.2 s of delay left and a dt of 0.5
        // leave 0.3.
        rem = std::max(0.0, rem - delayLeft_);
        delayLeft_ = 0;
    }
    // Start values are read here, after the delay, not when the tween is made. begun_ stays set
    // through rewind(), so a replay starts from the same values and the speed conversion below
    // happens once.
    if (!begun_) {
        begun_ = true;
        begin();
        if (speedBased_) {
            // Until now duration_ held units per second. A distance of 6 at speed 3 becomes 2
            // seconds; a speed of zero or less becomes an instant jump.
            double speed = duration_;
            duration_ = speed > 0 ? distance() / speed : 0;
        }
    }
    elapsed_ += rem;
    long lastLoop = loops_ > 0 ? loops_ - 1 : 0;
    // Without a duration the end state is applied at once and no time is used. This also ends an
    // endless tween and keeps the divisions below from dividing by zero.
    if (duration_ <= 0) {
        applyAt(lastLoop, 1.0);
        finish();
        return rem;
    }
    if (loops_ > 0) {
        double total = duration_ * loops_;
        if (elapsed_ >= total - kEpsilon) {
            applyAt(lastLoop, 1.0);
            // Two loops of 0.5 s with elapsed_ at 1.2 leave 0.2 s for whatever follows.
            double left = std::max(0.0, elapsed_ - total);
            finish();
            return left;
        }
    }
    // elapsed_ spans all loops: at 1.3 s with a duration of 0.5 this is loop 2, local 0.6.
    long loop = static_cast<long>(std::floor(elapsed_ / duration_));
    double local = (elapsed_ - static_cast<double>(loop) * duration_) / duration_;
    applyAt(loop, local);
    if (onUpdate_) onUpdate_();
    return -1;
}

// Back to the start with the full delay ahead. A tween that has begun also puts its start value
// back on the node at once; one that has not begun has no start value to restore.
void Tween::rewind() {
    elapsed_ = 0;
    delayLeft_ = delay_;
    finished_ = false;
    if (begun_ && !ownerGone()) apply(applyEase(ease_, 0));
}

// With complete, jumps to the end of the last loop, skipping any delay and remaining loops, and
// runs the callbacks. Otherwise the node stays where it is and no callback runs.
void Tween::kill(bool complete) {
    if (!running()) return;
    if (complete && !ownerGone()) {
        // A tween still waiting has not read its start value, which the end state may need, as in
        // rotateBy() or a Yoyo that ends where it began.
        if (!begun_) {
            begun_ = true;
            begin();
        }
        applyAt(loops_ > 0 ? loops_ - 1 : 0, 1.0);
        finish();
        return;
    }
    killed_ = true;
}

// Takes the tween over from its manager: with managed_ false the manager stops stepping it and
// drops it at its next step, while the pointer stored here keeps it alive.
Sequence& Sequence::append(Tween& part) {
    part.managed_ = false;
    parts_.push_back({part.shared_from_this(), {}, 0, 0, false});
    return *this;
}

Sequence& Sequence::appendInterval(double seconds) {
    parts_.push_back({nullptr, {}, seconds, 0, false});
    return *this;
}

Sequence& Sequence::appendCallback(std::function<void()> fn) {
    parts_.push_back({nullptr, std::move(fn), 0, 0, false});
    return *this;
}

// Parts are rewound last to first, so when several move the same property the earliest start value
// is written last. For x going 0 to 5 and then 5 to 8, this writes 5, then 0.
void Sequence::rewind() {
    for (auto it = parts_.rbegin(); it != parts_.rend(); ++it) {
        if (it->tween) it->tween->rewind();
        it->done = false;
        it->intervalDone = 0;
    }
    at_ = 0;
    finished_ = false;
}

double Sequence::advance(double dt) {
    if (!running()) return dt;
    if (ownerGone()) {
        killed_ = true;
        return dt;
    }
    auto keep = shared_from_this();
    double rem = dt;
    if (delayLeft_ > 0) {
        if (rem < delayLeft_ - kEpsilon) {
            delayLeft_ -= rem;
            return -1;
        }
        rem = std::max(0.0, rem - delayLeft_);
        delayLeft_ = 0;
    }
    begun_ = true;
    bool spentTime = false;
    while (true) {
        if (at_ >= parts_.size()) {
            ++loopsDone_;
            // An endless loop of parts that take no time would spin: wait for the next frame.
            if ((loops_ < 0 || loopsDone_ < loops_) && (spentTime || loops_ > 0)) {
                int done = loopsDone_;
                rewind();
                loopsDone_ = done;
                spentTime = false;
                // An empty sequence has nothing to repeat, so the remaining loops are skipped.
                if (parts_.empty()) break;
                continue;
            }
            if (loops_ < 0) return -1;
            finish();
            return rem;
        }
        Part& p = parts_[at_];
        if (p.tween) {
            double before = rem;
            double left = p.tween->advance(rem);
            if (left < 0) {
                if (onUpdate_) onUpdate_();
                return -1;
            }
            // Notes whether this pass used up time, which decides if an endless sequence may start
            // another pass in the same call.
            spentTime = spentTime || left < before;
            rem = left;
        } else if (p.callback) {
            if (!p.done) {
                p.done = true;
                // Copied because the callback may append to this sequence, and a growing parts_
                // would move the function while it runs. For the same reason p is not touched
                // after the call.
                auto fn = p.callback;
                fn();
                // The callback ended this sequence. Zero rather than -1 tells an enclosing
                // sequence that this part is over, with no time left to pass on.
                if (!running()) return 0;
            }
        } else {
            p.intervalDone += rem;
            if (p.intervalDone < p.interval - kEpsilon) return -1;
            spentTime = spentTime || p.interval > 0;
            // An interval of 0.3 with 0.25 already waited and 0.1 arriving reaches 0.35, so 0.05
            // goes on to the next part.
            rem = std::max(0.0, p.intervalDone - p.interval);
        }
        ++at_;
    }
    finish();
    return rem;
}

// The returned reference stays good only while something holds the tween: this list until the step
// after it ends, or the sequence it is appended to.
Tween& TweenManager::add(TweenPtr t) {
    t->managed_ = true;
    t->fresh_ = true;
    t->createdAt_ = now_;
    tweens_.push_back(t);
    return *t;
}

void TweenManager::step(double dt) {
    // Callbacks may add tweens and so reallocate tweens_. The copy keeps the iteration valid and
    // the stepped tweens alive; the newcomers wait for the next step. The checks in the loop are
    // made per tween because an earlier callback may have killed or adopted a later one.
    std::vector<TweenPtr> now = tweens_;
    for (auto& t : now)
        if (t->managed_ && t->running()) {
            // The first step covers only the time since creation, not the whole dt: made at 2.00
            // and first stepped at 2.05, it moves by 0.05.
            double d = t->fresh_ ? std::max(0.0, now_ - t->createdAt_) : dt;
            // Made during this frame: it starts with the next one.
            if (t->fresh_ && d <= 0) continue;
            t->fresh_ = false;
            t->advance(d);
        }
    std::erase_if(tweens_, [](const TweenPtr& t) { return !t->managed_ || !t->running(); });
}

// Reaches only tweens the manager steps itself. Parts of a sequence are skipped, and the sequence
// is matched by its own owner. Ended tweens stay listed until the next step.
void TweenManager::kill(Node* node, bool complete) {
    std::vector<TweenPtr> now = tweens_;
    for (auto& t : now)
        if (t->managed_ && t->owner() == node) t->kill(complete);
}

// Tells whether a running tween still calls for frames. One with a set number of loops does even
// when its owner is hidden, as it has an end to reach; an endless one on a hidden node does not.
bool TweenManager::needsFrames(const std::function<bool(const Node*)>& hidden) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [&](const TweenPtr& t) {
        if (!t->managed_ || !t->running()) return false;
        return t->loops_ > 0 || !t->owner() || !hidden(t->owner());
    });
}

// A sequence counts once, under its own owner; its parts are not counted.
size_t TweenManager::countFor(Node* node) const {
    return std::count_if(tweens_.begin(), tweens_.end(), [&](const TweenPtr& t) {
        return t->managed_ && t->running() && t->owner() == node;
    });
}

namespace {

// Tween whose behaviour comes from closures, each of which may be left empty.
class FnTween : public Tween {
public:
    FnTween(NodeRef owner, double d) : Tween(owner, d) {}
    std::function<void()> onBegin;
    std::function<double()> dist;
    std::function<void(float)> fn;

protected:
    void begin() override {
        if (onBegin) onBegin();
    }
    // With no dist the distance is 0, so a speed-based tween of this kind ends on its first
    // advance.
    double distance() const override { return dist ? dist() : 0; }
    void apply(float e) override {
        // The owner check here is what lets the node setters below dereference their NodeRef
        // without testing it.
        if (fn && !ownerGone()) fn(e);
    }
};

Tween& play(Node* n, std::shared_ptr<Tween> t) {
    if (n && n->engine()) return n->engine()->tweens().add(std::move(t));
    // Not in a live tree: keep it alive so it can still be appended to a sequence.
    static TweenManager detached;
    return detached.add(std::move(t));
}

// Shared base of the node tweens; single numbers travel in one component of the Vec3. from is
// shared by the closures and filled when the tween begins, so in a sequence each move starts where
// the previous one left the node.
template <class Get, class Set>
Tween& vecTween(Node* n, Get get, Set set, Vec3 to, double d) {
    auto t = std::make_shared<FnTween>(n, d);
    auto from = std::make_shared<Vec3>();
    NodeRef r(n);
    t->onBegin = [r, from, get] {
        if (r) *from = get(r.get());
    };
    t->dist = [from, to] { return static_cast<double>((to - *from).length()); };
    t->fn = [r, from, set, to](float e) { set(r.get(), lerp(*from, to, e)); };
    return play(n, t);
}

// Swings a property around its starting value in vibrato half-waves that shrink to nothing. With
// vibrato 4, progress 0.125 gives 0.875 of punch and progress 0.375 gives -0.625.
template <class Get, class Set>
Tween& punchTween(Node* n, Get get, Set set, Vec3 punch, double d, int vibrato) {
    auto t = std::make_shared<FnTween>(n, d);
    auto base = std::make_shared<Vec3>();
    NodeRef r(n);
    t->onBegin = [r, base, get] {
        if (r) *base = get(r.get());
    };
    t->fn = [r, base, set, punch, vibrato](float e) {
        // At the end the wave is exactly 0, so the node returns to its base value without a
        // rounding remainder.
        float wave = e >= 1 ? 0 : std::sin(e * vibrato * 3.14159265f) * (1 - e);
        set(r.get(), *base + punch * wave);
    };
    t->setEase(Ease::Linear);
    return play(n, t);
}

}  // namespace

namespace tween {

Tween& moveTo(Node* n, Vec3 to, double d) {
    return vecTween(
        n, [](Node* x) { return x->position(); }, [](Node* x, Vec3 v) { x->setPosition(v); }, to,
        d);
}

// Writes x alone and reads the rest of the position afresh each time, so it can run beside moveY()
// on the same node; moveTo() would overwrite all three components.
Tween& moveX(Node* n, float x, double d) {
    return vecTween(
        n,
        [](Node* m) {
            return Vec3{m->position().x, 0, 0};
        },
        [](Node* m, Vec3 v) {
            Vec3 p = m->position();
            p.x = v.x;
            m->setPosition(p);
        },
        Vec3{x, 0, 0}, d);
}

Tween& moveY(Node* n, float y, double d) {
    return vecTween(
        n,
        [](Node* m) {
            return Vec3{0, m->position().y, 0};
        },
        [](Node* m, Vec3 v) {
            Vec3 p = m->position();
            p.y = v.y;
            m->setPosition(p);
        },
        Vec3{0, y, 0}, d);
}

Tween& worldMoveTo(Node* n, Vec3 to, double d) {
    return vecTween(
        n, [](Node* x) { return x->worldPosition(); },
        [](Node* x, Vec3 v) { x->setWorldPosition(v); }, to, d);
}

Tween& scaleTo(Node* n, Vec3 to, double d) {
    return vecTween(
        n, [](Node* x) { return x->scale(); }, [](Node* x, Vec3 v) { x->setScale(v); }, to, d);
}

// In speed-based use the distance is the length of the whole vector: growing from 1 to 2 on all
// axes counts as about 1.73, not 1.
Tween& scaleTo(Node* n, float to, double d) {
    return scaleTo(n, Vec3{to, to, to}, d);
}

// Blends the plain numbers and does not look for the shorter way round: from 350 to 10 it turns
// back through 340 degrees.
Tween& rotateTo(Node* n, float degrees, double d) {
    return vecTween(
        n,
        [](Node* x) {
            return Vec3{x->rotation(), 0, 0};
        },
        [](Node* x, Vec3 v) { x->setRotation(v.x); }, Vec3{degrees, 0, 0}, d);
}

// The turn is relative to the angle found when the tween begins, so 360 makes a full turn, which
// rotateTo() cannot express from the current angle alone.
Tween& rotateBy(Node* n, float degrees, double d) {
    auto t = std::make_shared<FnTween>(n, d);
    auto from = std::make_shared<float>(0.0f);
    NodeRef r(n);
    t->onBegin = [r, from] {
        if (r) *from = r->rotation();
    };
    t->dist = [degrees] { return std::abs(static_cast<double>(degrees)); };
    t->fn = [r, from, degrees](float e) { r->setRotation(*from + degrees * e); };
    return play(n, t);
}

Tween& alphaTo(Node* n, float alpha, double d) {
    return vecTween(
        n,
        [](Node* x) {
            return Vec3{x->alpha(), 0, 0};
        },
        [](Node* x, Vec3 v) { x->setAlpha(v.x); }, Vec3{alpha, 0, 0}, d);
}

// Has no distance function, so it needs a duration in seconds rather than a speed.
Tween& colourTo(Node* n, Colour to, double d) {
    auto t = std::make_shared<FnTween>(n, d);
    auto from = std::make_shared<Colour>();
    NodeRef r(n);
    t->onBegin = [r, from] {
        if (r) *from = r->colour();
    };
    t->fn = [r, from, to](float e) { r->setColour(lerp(*from, to, e)); };
    return play(n, t);
}

Tween& sizeTo(Node* n, Vec2 px, double d) {
    return vecTween(
        n,
        [](Node* x) {
            return Vec3{x->size().x, x->size().y, 0};
        },
        [](Node* x, Vec3 v) {
            x->setSize({v.x, v.y});
        },
        Vec3{px.x, px.y, 0}, d);
}

// Animates a number held elsewhere through get and set. The owner supplies only lifetime and the
// key for kill() and countFor(); get is read once, when the tween begins.
Tween& floatTo(Node* owner, std::function<float()> get, std::function<void(float)> set, float to,
               double d) {
    auto t = std::make_shared<FnTween>(owner, d);
    auto from = std::make_shared<float>(0.0f);
    t->onBegin = [from, get] { *from = get(); };
    t->dist = [from, to] { return std::abs(static_cast<double>(to - *from)); };
    t->fn = [from, set, to](float e) { set(*from + (to - *from) * e); };
    return play(owner, t);
}

// Moves nothing itself: it only passes time, for its update and completion callbacks.
Tween& timeline(Node* owner, double d) {
    auto t = std::make_shared<FnTween>(owner, d);
    t->setEase(Ease::Linear);
    return play(owner, t);
}

Tween& punchPosition(Node* n, Vec3 punch, double d, int vibrato) {
    return punchTween(
        n, [](Node* x) { return x->position(); }, [](Node* x, Vec3 v) { x->setPosition(v); }, punch,
        d, vibrato);
}

Tween& punchScale(Node* n, Vec3 punch, double d, int vibrato) {
    return punchTween(
        n, [](Node* x) { return x->scale(); }, [](Node* x, Vec3 v) { x->setScale(v); }, punch, d,
        vibrato);
}

Sequence& sequence(Node* owner) {
    auto s = std::make_shared<Sequence>(owner);
    // The cast holds because play() returns the very object it was given.
    return static_cast<Sequence&>(play(owner, s));
}

}  // namespace tween
}  // namespace xq
