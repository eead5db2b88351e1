// Tweens: a tween maps normalised time t in [0, 1], remapped by its ease, onto a property of a
// node. Tweens belong to their owner node and stop for good when it is destroyed. "To" tweens
// read their start value when they start (after their delay), not when they are made. A long
// frame never overshoots: the last step lands exactly on the end value.
//
//   tween::moveX(toast, 0, 15).setSpeedBased().setEase(Ease::OutQuart).onComplete(next);
//   auto& seq = tween::sequence(node);
//   seq.append(tween::scaleTo(node, 1.2f, 0.1)).appendInterval(0.5).appendCallback(done);
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/node.h"
#include "engine/types.h"

namespace xq {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce
};
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Eased progress for t in [0, 1]; 0 maps to 0 and 1 to 1 for every curve.
float applyEase(Ease ease, float t);

enum class LoopType { Restart, Yoyo };

class TweenManager;

class Tween : public std::enable_shared_from_this<Tween> {
public:
    virtual ~Tween() = default;

    Tween& setEase(Ease e) {
        ease_ = e;
        return *this;
    }
    Tween& setDelay(double seconds) {
        delay_ = delayLeft_ = seconds;
        return *this;
    }
    // loops = -1 plays for ever; yoyo plays every second loop backwards.
    Tween& setLoops(int loops, LoopType type = LoopType::Restart) {
        loops_ = loops == 0 ? 1 : loops;
        loopType_ = type;
        return *this;
    }
    // The duration given at creation is a speed (units per second); the duration follows from
    // the distance, known when the tween starts.
    Tween& setSpeedBased(bool on = true) {
        speedBased_ = on;
        return *this;
    }
    Tween& onComplete(std::function<void()> fn) {
        onComplete_ = std::move(fn);
        return *this;
    }
    // Called after every step that changed the value.
    Tween& onUpdate(std::function<void()> fn) {
        onUpdate_ = std::move(fn);
        return *this;
    }

    // Stops the tween; with complete it first jumps to the end and calls its completion.
    void kill(bool complete = false);
    bool killed() const { return killed_; }
    bool finished() const { return finished_; }
    bool running() const { return !killed_ && !finished_; }
    // Seconds of one loop (for a speed-based tween, known once it has started).
    double duration() const { return duration_; }
    double elapsed() const { return elapsed_; }
    Node* owner() const { return owner_.get(); }
    std::weak_ptr<Tween> handle() { return weak_from_this(); }

    // Advances by dt seconds. Returns the time left over once finished, or a negative value
    // while still running. Driven by the manager or by the sequence holding the tween.
    virtual double advance(double dt);
    // Back to the start of the first loop, keeping the start values already read.
    virtual void rewind();

protected:
    Tween(NodeRef owner, double durationOrSpeed)
        : owner_(owner), hadOwner_(!owner.empty()), duration_(durationOrSpeed) {}
    virtual void begin() {}
    virtual double distance() const { return 0; }
    virtual void apply(float eased) = 0;
    void applyAt(long loop, double local);
    void finish();
    bool ownerGone() const { return hadOwner_ && !owner_.alive(); }

    NodeRef owner_;
    bool hadOwner_;
    double duration_;
    double delay_ = 0, delayLeft_ = 0, elapsed_ = 0;
    Ease ease_ = kDefaultEase;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    bool speedBased_ = false, begun_ = false, finished_ = false, killed_ = false;
    bool managed_ = false, fresh_ = false;
    double createdAt_ = 0;
    std::function<void()> onComplete_, onUpdate_;

    friend class TweenManager;
    friend class Sequence;
};

using TweenPtr = std::shared_ptr<Tween>;

// Plays its parts one after another. Parts appended here stop being played on their own.
class Sequence : public Tween {
public:
    explicit Sequence(NodeRef owner) : Tween(owner, 0) { ease_ = Ease::Linear; }
    Sequence& append(Tween& part);
    Sequence& appendInterval(double seconds);
    Sequence& appendCallback(std::function<void()> fn);
    double advance(double dt) override;
    void rewind() override;

protected:
    void apply(float) override {}

private:
    struct Part {
        TweenPtr tween;
        std::function<void()> callback;
        double interval = 0, intervalDone = 0;
        bool done = false;
    };
    std::vector<Part> parts_;
    size_t at_ = 0;
    int loopsDone_ = 0;
};

// Every playing tween of an engine, stepped once a frame.
class TweenManager {
public:
    Tween& add(TweenPtr t);
    // Engine time at the start of the frame. A tween made during a frame takes its first step
    // in the next frame; one made between frames gets the whole next frame.
    void setNow(double now) { now_ = now; }
    void step(double dt);
    // Kills every tween owned by node (complete = jump to the end first).
    void kill(Node* node, bool complete = false);
    size_t countFor(Node* node) const;
    size_t size() const { return tweens_.size(); }
    // True while a tween plays that the loop must step at the frame rate: one that ends (its
    // completion is due on time), or an endless one whose owner hidden() does not answer for.
    // An endless loop under a cover plays on unseen, its time advanced by the next frame.
    bool needsFrames(const std::function<bool(const Node*)>& hidden) const;

private:
    friend class Sequence;
    std::vector<TweenPtr> tweens_;
    double now_ = 0;
};

// Factories. Each makes a tween owned by (and acting on) the node and plays it on the node's
// engine. Duration in seconds, or a speed after setSpeedBased().
namespace tween {
Tween& moveTo(Node* n, Vec3 to, double duration);
Tween& moveX(Node* n, float x, double duration);
Tween& moveY(Node* n, float y, double duration);
Tween& worldMoveTo(Node* n, Vec3 to, double duration);
Tween& scaleTo(Node* n, Vec3 to, double duration);
Tween& scaleTo(Node* n, float to, double duration);
Tween& rotateTo(Node* n, float degrees, double duration);
Tween& rotateBy(Node* n, float degrees, double duration);
Tween& alphaTo(Node* n, float alpha, double duration);
Tween& colourTo(Node* n, Colour to, double duration);
Tween& sizeTo(Node* n, Vec2 px, double duration);
// Any float reached through a getter and a setter.
Tween& floatTo(Node* owner, std::function<float()> get, std::function<void(float)> set, float to,
               double duration);
// Calls onUpdate every step for duration seconds; progress through Tween::elapsed().
Tween& timeline(Node* owner, double duration);
// Shakes the position or scale by punch, decaying, and returns exactly to where it was.
Tween& punchPosition(Node* n, Vec3 punch, double duration, int vibrato = 10);
Tween& punchScale(Node* n, Vec3 punch, double duration, int vibrato = 10);
Sequence& sequence(Node* owner);
}  // namespace tween

}  // namespace xq
