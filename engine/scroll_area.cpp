/*
 * Scrolls a content node inside a viewport node by moving it along one axis. The offset is not
 * stored but read back from the content's position, and each move goes through place(), which
 * clamps it. A drag runs pointerDown, dragBy, endDrag; while it lasts, update() measures the
 * speed, and afterwards the same update() coasts on that speed until it fades or an end is
 * reached. Setting an offset directly, by wheel or by a change of length, cancels the speed.
 */
#include "engine/scroll_area.h"

#include <algorithm>
#include <cmath>

#include "engine/templates.h"

namespace xq {

namespace {
// Below this speed (units per second) coasting content comes to rest.
constexpr float kRestSpeed = 0.01f;
}  // namespace

Node* ScrollArea::content() const {
    return node() ? node()->find(contentPath_) : nullptr;
}

// Reapplies the offset, since the range may have shrunk: with a view of 8, going from 20 to 15
// units pulls an offset of 12 back to 7.
void ScrollArea::setContentLength(float units) {
    contentLength_ = std::max(0.0f, units);
    setOffset(offset());
}

// A negative viewLength_ means unset: the node's size in pixels is then converted to units.
// Without a node the result is 0.
float ScrollArea::viewLength() const {
    if (viewLength_ >= 0 || !node()) return std::max(0.0f, viewLength_);
    Vec2 px = node()->size();
    return (axis_ == Axis::Vertical ? px.y : px.x) / kPixelsPerUnit;
}

void ScrollArea::setViewLength(float units) {
    viewLength_ = std::max(0.0f, units);
    setOffset(offset());
}

float ScrollArea::range() const {
    return std::max(0.0f, contentLength_ - viewLength());
}

float ScrollArea::offset() const {
    Node* c = content();
    if (!c) return 0;
    return axis_ == Axis::Vertical ? c->position().y : -c->position().x;
}

// Leaves velocity_ alone, so dragging and coasting can use it; setOffset() is the variant that
// stops the motion.
void ScrollArea::place(float o) {
    Node* c = content();
    if (!c) return;
    Vec3 p = c->position();
    o = std::clamp(o, 0.0f, range());
    if (axis_ == Axis::Vertical)
        p.y = o;
    else
        p.x = -o;
    c->setPosition(p);
}

void ScrollArea::setOffset(float o) {
    velocity_ = 0;
    place(o);
    lastOffset_ = offset();
}

float ScrollArea::normalizedPosition() const {
    float r = range();
    // Content that fits the view has range 0; it reports the start instead of dividing by zero.
    return r > 0 ? std::clamp(offset() / r, 0.0f, 1.0f) : 0.0f;
}

void ScrollArea::setNormalizedPosition(float t) {
    setOffset(std::clamp(t, 0.0f, 1.0f) * range());
}

// dragBy() divides by this to turn world distance into the parent's units: at scale 0.5 a pointer
// move of 1 shifts the content by 2. A zero scale becomes 1 to keep that division valid.
float ScrollArea::axisScale() const {
    Node* c = content();
    Node* parent = c ? c->parent() : nullptr;
    if (!parent) return 1;
    Vec2 s = parent->worldScale();
    float k = std::abs(axis_ == Axis::Vertical ? s.y : s.x);
    return k > 0 ? k : 1;
}

void ScrollArea::pointerDown() {
    velocity_ = 0;
    dragging_ = false;
}

void ScrollArea::dragBy(Vec2 delta) {
    if (!dragging_) {
        dragging_ = true;
        dragStart_ = offset();
        lastOffset_ = dragStart_;
        velocity_ = 0;
    }
    float d = (axis_ == Axis::Vertical ? delta.y : -delta.x) / axisScale();
    // delta counts from the press, so it is added to the offset at the drag's start. Moves of 2
    // and then 3 end at start + 3, not + 5.
    place(dragStart_ + d);
}

void ScrollArea::endDrag() {
    dragging_ = false;
    if (!inertia_) velocity_ = 0;
}

void ScrollArea::wheel(float notches) {
    setOffset(offset() - notches * wheelStep_);
}

void ScrollArea::update(double dt) {
    if (dt <= 0) return;
    float now = offset();
    if (dragging_) {
        // The release speed: recent frames weigh most, so a drag that stopped before the
        // release does not fling.
        float sample = static_cast<float>((now - lastOffset_) / dt);
        // At dt = 0.02 the speed closes a fifth of the gap to the sample; from 0.1 s on it takes
        // the sample whole, and min() stops it overshooting.
        velocity_ += (sample - velocity_) * std::min(1.0f, static_cast<float>(dt * 10));
        lastOffset_ = now;
        return;
    }
    if (velocity_ == 0) return;
    place(now + velocity_ * static_cast<float>(dt));
    float after = offset();
    // Raising to dt makes the slowdown independent of frame rate: two frames of half a second keep
    // the same share as one of a second.
    velocity_ *= std::pow(deceleration_, static_cast<float>(dt));
    // At an end, or slow enough to stand still.
    if (after <= 0 || after >= range() || std::abs(velocity_) < kRestSpeed) velocity_ = 0;
    lastOffset_ = after;
}

void ScrollArea::configure(const Props& props) {
    contentPath_ = props.getString("content", contentPath_);
    std::string axis = props.getString("axis", "vertical");
    if (axis == "vertical")
        axis_ = Axis::Vertical;
    else if (axis == "horizontal")
        axis_ = Axis::Horizontal;
    else
        props.fail("axis \"" + axis + "\" is not vertical or horizontal");
    contentLength_ = std::max(0.0f, props.getFloat("contentLength", 0));
    if (props.has("viewLength")) viewLength_ = std::max(0.0f, props.getFloat("viewLength"));
    wheelStep_ = props.getFloat("wheelStep", wheelStep_);
    inertia_ = props.getBool("inertia", inertia_);
    // Kept below 1, at which coasting would not slow down.
    deceleration_ = std::clamp(props.getFloat("deceleration", deceleration_), 0.0f, 0.99f);
    if (!props.node()->find(contentPath_))
        props.fail("no content node \"" + contentPath_ + "\" below the scroll area");
}

void ScrollArea::awake() {
    // What lies outside the viewport neither draws nor takes taps.
    node()->setClipsChildren(true);
}

// Copies the settings but not the drag or speed, so a copy starts at rest. A new configurable
// field has to be added here too.
std::unique_ptr<Behaviour> ScrollArea::clone() const {
    auto c = std::make_unique<ScrollArea>();
    c->contentPath_ = contentPath_;
    c->axis_ = axis_;
    c->contentLength_ = contentLength_;
    c->viewLength_ = viewLength_;
    c->wheelStep_ = wheelStep_;
    c->deceleration_ = deceleration_;
    c->inertia_ = inertia_;
    return c;
}

}  // namespace xq
