/*
 * Turns elapsed time into an index in a list of sprite names and puts that sprite on the node.
 * configure() fills the list and the rate from a template, start() begins playback if asked to,
 * update() advances it, and play() restarts it from code.
 */
#include "engine/frame_animation.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/templates.h"

namespace xq {

void FrameAnimation::play(std::vector<std::string> frames, double fps, bool loop,
                          std::function<void()> onComplete) {
    frames_ = std::move(frames);
    fps_ = fps > 0 ? fps : 12;
    loop_ = loop;
    onComplete_ = std::move(onComplete);
    elapsed_ = 0;
    // An empty list leaves the animation idle, and its completion never runs.
    playing_ = !frames_.empty();
    if (playing_) show(0);
}

void FrameAnimation::show(size_t index) {
    shown_ = index;
    const std::string& name = frames_[index];
    if (!node()->sprite() || node()->sprite()->name != name) node()->setSpriteName(name);
}

void FrameAnimation::start() {
    if (playOnStart_ && !playing_ && !frames_.empty()) play(frames_, fps_, loop_, onComplete_);
}

void FrameAnimation::update(double dt) {
    if (!playing_ || frames_.empty()) return;
    elapsed_ += dt;
    auto n = static_cast<double>(frames_.size());
    // A hair of slack, so a step that lands on a frame boundary shows that frame.
    double at = std::floor(elapsed_ * fps_ + 1e-6);
    // Counting whole frames passed gives the last one its full time: 4 frames at 12 fps show index
    // 3 from 0.25 s and finish at 0.333 s.
    if (!loop_ && at >= n) {
        show(frames_.size() - 1);
        playing_ = false;
        // Moved out and cleared before the call, because the callback may call play() and set a
        // new completion that must survive.
        auto done = std::move(onComplete_);
        onComplete_ = nullptr;
        if (done) done();
        return;
    }
    // When looping the count wraps: count 5 over 4 frames shows index 1.
    show(static_cast<size_t>(std::fmod(at, n)));
}

void FrameAnimation::configure(const Props& props) {
    if (props.has("frames")) {
        const auto& j = props.json()["frames"];
        if (!j.is_array()) props.fail("\"frames\" must be an array of sprite names");
        frames_.clear();
        for (const auto& f : j) {
            if (!f.is_string()) props.fail("\"frames\" must be an array of sprite names");
            frames_.push_back(f.get<std::string>());
        }
    }
    fps_ = props.getFloat("fps", static_cast<float>(fps_));
    if (fps_ <= 0) props.fail("\"fps\" must be above 0");
    loop_ = props.getBool("loop", loop_);
    playOnStart_ = props.getBool("play", playOnStart_);
}

std::unique_ptr<Behaviour> FrameAnimation::clone() const {
    auto c = std::make_unique<FrameAnimation>();
    c->frames_ = frames_;
    c->fps_ = fps_;
    c->loop_ = loop_;
    // The copy does not inherit the position; its own start() plays from the first frame, even if
    // the original was begun by play() with playOnStart_ off.
    c->playOnStart_ = playing_ || playOnStart_;
    c->onComplete_ = onComplete_;
    return c;
}

}  // namespace xq
