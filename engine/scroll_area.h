// A scroll area: a viewport node (its size is the visible area, its children are clipped to it)
// and a content node below it that is longer than the viewport along one axis. The content is
// moved by a drag that started inside the viewport (it follows the finger, then coasts and slows
// down), and by the mouse wheel; it stops hard at both ends.
//
// The position is the content's offset along the axis, from 0 (the start: the content's local y
// is 0 for a vertical area, its local x is 0 for a horizontal one) to contentLength − viewLength
// (the end). A vertical area moves the content up (local y grows) to show what lies below; a
// horizontal one moves it left. The normalised position is that offset over its range: 0 at the
// start, 1 at the end.
//
// Template fields of {"type": "ScrollArea"}: "content" (path below the node, default
// "content"), "axis" ("vertical" or "horizontal"), "contentLength" and "viewLength" (world
// units; the view defaults to the node's size along the axis), "wheelStep" (units a wheel
// notch scrolls, default 1), "inertia" (default true), "deceleration" (the share of its speed
// the content keeps after one second of coasting, default 0.135).
#pragma once

#include <string>

#include "engine/node.h"

namespace xq {

class ScrollArea : public Behaviour {
public:
    enum class Axis { Vertical, Horizontal };

    Node* content() const;
    Axis axis() const { return axis_; }
    float contentLength() const { return contentLength_; }
    void setContentLength(float units);
    float viewLength() const;
    void setViewLength(float units);
    // The distance the content can travel: contentLength − viewLength, never below 0.
    float range() const;

    float offset() const;
    // Clamped to [0, range()]; stops any coasting.
    void setOffset(float offset);
    float normalizedPosition() const;
    void setNormalizedPosition(float t);
    // Speed of the coasting content, in units per second along the axis (0 when still).
    float velocity() const { return velocity_; }
    bool dragged() const { return dragging_; }

    void setWheelStep(float units) { wheelStep_ = units; }

    // --- fed by the engine's pointer routing
    // A press inside the viewport: stops coasting.
    void pointerDown();
    // The press became a drag: the pointer has moved by delta (world) since the press.
    void dragBy(Vec2 delta);
    void endDrag();
    void wheel(float notches);

    void configure(const Props& props) override;
    void awake() override;
    void update(double dt) override;
    bool animating() const override { return dragging_ || velocity_ != 0; }
    std::unique_ptr<Behaviour> clone() const override;

private:
    // World units of the viewport per local unit of the content's parent, along the axis.
    float axisScale() const;
    void place(float offset);

    std::string contentPath_ = "content";
    Axis axis_ = Axis::Vertical;
    float contentLength_ = 0, viewLength_ = -1, wheelStep_ = 1, deceleration_ = 0.135f;
    bool inertia_ = true, dragging_ = false;
    float dragStart_ = 0, velocity_ = 0, lastOffset_ = 0;
};

}  // namespace xq
