// Pointer routing: hit tests, taps on release, drags and the wheel into scroll areas. The rules
// are in engine/input.h.
#include <cmath>

#include "engine/engine.h"
#include "engine/scroll_area.h"

namespace xq {

namespace {

// Coasting faster than this (units per second), a scroll area takes a press as a catch.
constexpr float kCatchSpeed = 1.0f;

ScrollArea* scrollAreaOf(Node* n) {
    return n && n->clipsChildren() ? n->getBehaviour<ScrollArea>() : nullptr;
}

// The scroll area a press on n drags: n's own, or the nearest one above it.
Node* scrollNodeFor(Node* n) {
    for (Node* up = n; up; up = up->parent())
        if (ScrollArea* s = scrollAreaOf(up); s && up->interactableInHierarchy()) return up;
    return nullptr;
}

// Inside every clipping viewport above n.
bool insideClips(const Node* n, Vec2 p) {
    for (const Node* up = n->parent(); up; up = up->parent())
        if (up->clipsChildren() && !up->hitRect().contains(p)) return false;
    return true;
}

float distance(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

bool Engine::takesHits(const Node* n) {
    return n->tapHandler() || n->dragHandler() || n->blocksInput() ||
           scrollAreaOf(const_cast<Node*>(n));
}

Rect Engine::reachableRect(const Node* n) {
    Rect r = n->hitRect();
    for (const Node* up = n->parent(); up; up = up->parent())
        if (up->clipsChildren()) r = r.intersect(up->hitRect());
    return r;
}

Node* Engine::hitAt(Vec2 p) const {
    const std::vector<Node*>& order = drawOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Node* n = *it;
        if (!takesHits(n)) continue;
        if (!n->interactableInHierarchy()) continue;
        if (n->screenWide()) {
            if (n->blocksInput()) return n;  // a screen lock takes everything
            continue;
        }
        if (n->hitRect().contains(p) && insideClips(n, p)) return n;
    }
    // Screen-wide tap items get the taps nothing else took.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if ((*it)->screenWide() && (*it)->tapHandler() && (*it)->interactableInHierarchy())
            return *it;
    return nullptr;
}

void Engine::fireTap(Node* target) {
    input_.lastTarget_ = target;
    input_.lastPath_ = target ? target->path() : "";
    if (target && target->tapHandler()) {
        TapHandler h = target->tapHandler();
        h(target);
    }
}

NodeRef Engine::dispatchTap(Vec2 p) {
    fireTap(hitAt(p));
    return input_.lastTarget_;
}

void Engine::dispatchPointer(const PointerEvent& e) {
    Input::Press& press = input_.press_;
    auto scroll = [&]() -> ScrollArea* {
        return press.scroll.alive() ? press.scroll->getBehaviour<ScrollArea>() : nullptr;
    };
    switch (e.phase) {
        case PointerPhase::Down: {
            Node* hit = hitAt(e.at);
            press = {};
            press.down = true;
            press.start = e.at;
            press.target = hit;
            // A blocker (a dialog's mask) above a scroll area keeps the drag from it too.
            press.scroll =
                hit && !hit->screenWide() && !hit->dragHandler() ? scrollNodeFor(hit) : nullptr;
            if (ScrollArea* s = scroll()) {
                // A finger that catches a list in full flight stops it and opens nothing.
                if (std::abs(s->velocity()) > kCatchSpeed) press.target = NodeRef();
                s->pointerDown();
            }
            break;
        }
        case PointerPhase::Move:
        case PointerPhase::Up: {
            if (!press.down) break;
            // A node that follows drags itself: a copy of its handler, which may destroy it.
            Node* own = press.target.get();
            DragHandler drag = own ? own->dragHandler() : DragHandler();
            if (!press.dragging && distance(e.at, press.start) >= kTapSlop) {
                press.dragging = true;
                if (drag) drag(own, DragPhase::Begin, press.start);
            }
            if (press.dragging) {
                if (ScrollArea* s = scroll()) s->dragBy(e.at - press.start);
                own = press.target.get();
                if (drag && own)
                    drag(own, e.phase == PointerPhase::Up ? DragPhase::End : DragPhase::Move, e.at);
            }
            if (e.phase == PointerPhase::Move) break;
            press.down = false;
            if (press.dragging) {
                if (ScrollArea* s = scroll()) s->endDrag();
                input_.lastTarget_ = NodeRef();
                input_.lastPath_.clear();
                break;
            }
            // The node pressed, if the release still hits it (nothing opened over it).
            Node* target = press.target.get();
            fireTap(target && hitAt(e.at) == target ? target : nullptr);
            break;
        }
        case PointerPhase::Wheel: {
            Node* hit = hitAt(e.at);
            Node* area = hit && !hit->screenWide() ? scrollNodeFor(hit) : nullptr;
            if (ScrollArea* s = area ? area->getBehaviour<ScrollArea>() : nullptr)
                s->wheel(e.wheel);
            break;
        }
    }
}

}  // namespace xq
