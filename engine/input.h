// Abstract input: the pointer (press, move, release, wheel) at world points, the back key, the A
// key (a second back key), and the application events. The platform layer (the SDL window)
// feeds it; the engine dispatches it at the start of each frame. Escape and Backspace arrive as
// Key::Back.
//
// Tap rules: a tap fires on release, on the node pressed, when the pointer moved less than
// kTapSlop from the press and the release still hits that node. A press that moves further
// becomes a drag: it taps nothing and goes to the pressed node's drag handler when it has one,
// else scrolls the scroll area it started in; a press on a
// scroll area still coasting fast only stops it. A hit needs an
// active, interactable node whose tap area holds the point inside every clipping viewport above
// it; scroll viewports, tap items and input blockers all take hits, topmost first.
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

// How far (world units, 15 design pixels) a press may wander and still be a tap.
inline constexpr float kTapSlop = 0.15f;

enum class PointerPhase { Down, Move, Up, Wheel };

struct PointerEvent {
    PointerPhase phase = PointerPhase::Down;
    Vec2 at{};
    float wheel = 0;  // notches, positive away from the user (scrolls towards the start)
};

class Input {
public:
    // A press and its release at one point.
    void tap(Vec2 world) {
        pointerDown(world);
        pointerUp(world);
    }
    void pointerDown(Vec2 world) { pointer_.push_back({PointerPhase::Down, world}); }
    void pointerMove(Vec2 world) { pointer_.push_back({PointerPhase::Move, world}); }
    void pointerUp(Vec2 world) { pointer_.push_back({PointerPhase::Up, world}); }
    void wheel(Vec2 world, float notches) {
        pointer_.push_back({PointerPhase::Wheel, world, notches});
    }
    // The press has become a drag.
    bool dragging() const { return press_.down && press_.dragging; }
    void press(Key k) { keys_.push_back(k); }
    void appEvent(AppEvent e) { events_.push_back(e); }
    // The key went down in the current frame.
    bool pressed(Key k) const { return down_.count(k) > 0; }
    // Input waits for the next frame, or a key was pressed in this one.
    bool queued() const {
        return !pointer_.empty() || !keys_.empty() || !events_.empty() || !down_.empty();
    }
    // The node that took the last tap (dead or empty when none did).
    NodeRef lastTapTarget() const { return lastTarget_; }
    // Its path when it took the tap ("" when nothing did); stays readable if the tap killed it.
    const std::string& lastTapPath() const { return lastPath_; }

private:
    friend class Engine;
    struct Press {
        bool down = false, dragging = false;
        Vec2 start{};
        NodeRef target, scroll;
    };
    std::deque<PointerEvent> pointer_;
    Press press_;
    std::deque<Key> keys_;
    std::deque<AppEvent> events_;
    std::set<Key> down_;
    NodeRef lastTarget_;
    std::string lastPath_;
};

}  // namespace xq
