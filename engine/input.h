// Abstract input: taps at world points, the back key, the A key (a second back key), and the
// application events. The platform layer (the SDL window) feeds it; the engine dispatches it
// at the start of each frame. Escape and Backspace arrive as Key::Back.
#pragma once

#include <deque>
#include <set>
#include <string>

#include "engine/node.h"
#include "engine/types.h"

namespace xq {

enum class Key { Back, A, Other };

// Maps an SDL keycode (SDL_Keycode) to our keys: Escape, Backspace and AC Back → Back.
Key keyFromSdl(int sdlKeycode);

class Input {
public:
    void tap(Vec2 world) { taps_.push_back(world); }
    void press(Key k) { keys_.push_back(k); }
    void appEvent(AppEvent e) { events_.push_back(e); }
    // The key went down in the current frame.
    bool pressed(Key k) const { return down_.count(k) > 0; }
    // The node that took the last tap (dead or empty when none did).
    NodeRef lastTapTarget() const { return lastTarget_; }
    // Its path when it took the tap ("" when nothing did); stays readable if the tap killed it.
    const std::string& lastTapPath() const { return lastPath_; }

private:
    friend class Engine;
    std::deque<Vec2> taps_;
    std::deque<Key> keys_;
    std::deque<AppEvent> events_;
    std::set<Key> down_;
    NodeRef lastTarget_;
    std::string lastPath_;
};

}  // namespace xq
