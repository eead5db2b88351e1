// A frame animation: shows a sequence of sprites on its node at a frame rate, looping or once
// with a completion. Driven by the frame loop's time, so tests step it on the virtual clock.
//
// Template fields of {"type": "FrameAnimation"}: "frames" (sprite names), "fps" (default 12),
// "loop" (default true), "play" (start at once, default true).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/node.h"

namespace xq {

class FrameAnimation : public Behaviour {
public:
    // Starts from the first frame. onComplete runs once after the last frame of a sequence that
    // does not loop (the last sprite stays); stop() or the node's destruction cancels it.
    void play(std::vector<std::string> frames, double fps, bool loop,
              std::function<void()> onComplete = {});
    void stop() { playing_ = false; }
    bool playing() const { return playing_; }
    // Index of the frame shown (0 before the first).
    size_t frame() const { return shown_; }
    const std::vector<std::string>& frames() const { return frames_; }

    void configure(const Props& props) override;
    void start() override;
    void update(double dt) override;
    bool animating() const override { return playing_; }
    std::unique_ptr<Behaviour> clone() const override;

private:
    void show(size_t index);

    std::vector<std::string> frames_;
    double fps_ = 12, elapsed_ = 0;
    bool loop_ = true, playOnStart_ = true, playing_ = false;
    size_t shown_ = 0;
    std::function<void()> onComplete_;
};

}  // namespace xq
