/*
 * Converts points between screen pixels and world units, and places screen-edge anchors in the
 * world. Both directions share one scale taken from the width: at 1080 x 1920 a pixel is 0.01
 * units, so pixel (1080, 0) is world (5.4, 9.6).
 */
#include "engine/screen.h"

namespace xq {

Vec2 Screen::toWorld(Vec2 px) const {
    float u = unitsPerPixel();
    return {(px.x - width / 2.0f) * u, (height / 2.0f - px.y) * u};
}

Vec2 Screen::toPixels(Vec2 w) const {
    float u = unitsPerPixel();
    return {w.x / u + width / 2.0f, height / 2.0f - w.y / u};
}

bool isTopEdge(AnchorEdge e) {
    return e == AnchorEdge::TopLeft || e == AnchorEdge::Top || e == AnchorEdge::TopRight;
}

bool isBottomEdge(AnchorEdge e) {
    return e == AnchorEdge::BottomLeft || e == AnchorEdge::Bottom || e == AnchorEdge::BottomRight;
}

// Picks the edge point from the whole view, not safeArea, then adds the offset scaled by height:
// at 1080 x 2400 the view is 24 units high, so an offset of 100 moves 1.25 units.
Vec2 Screen::anchorPoint(const Anchor& a) const {
    float hw = viewWidth() / 2, hh = viewHeight() / 2;
    Vec2 edge{0, 0};
    switch (a.edge) {
        case AnchorEdge::TopLeft:
            edge = {-hw, hh};
            break;
        case AnchorEdge::Top:
            edge = {0, hh};
            break;
        case AnchorEdge::TopRight:
            edge = {hw, hh};
            break;
        case AnchorEdge::Left:
            edge = {-hw, 0};
            break;
        case AnchorEdge::Center:
            break;
        case AnchorEdge::Right:
            edge = {hw, 0};
            break;
        case AnchorEdge::BottomLeft:
            edge = {-hw, -hh};
            break;
        case AnchorEdge::Bottom:
            edge = {0, -hh};
            break;
        case AnchorEdge::BottomRight:
            edge = {hw, -hh};
            break;
    }
    return edge + a.offset * unitsPerDesignPixel();
}

}  // namespace xq
