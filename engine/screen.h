// The screen: its size in pixels, the device safe area, and the mapping between screen pixels,
// world units (10.8 across) and the 1920-high design space of the screen-edge anchors.
#pragma once

#include "engine/node.h"
#include "engine/types.h"

namespace xq {

struct Screen {
    int width = 1080, height = 1920;
    // Safe area in pixels, y measured from the bottom. A desktop window has none: the whole
    // screen. Tests set one to stand in for a phone with a notch.
    Rect safeArea{0, 0, 1080, 1920};

    float viewWidth() const { return kViewWidth; }
    float viewHeight() const { return kViewWidth * static_cast<float>(height) / width; }
    // World units per screen pixel.
    float unitsPerPixel() const { return kViewWidth / static_cast<float>(width); }
    // World units per design pixel (the anchors' space is 1920 high).
    float unitsPerDesignPixel() const { return viewHeight() / kDesignHeight; }
    // Screen pixel (origin top left, y down) to world point (origin centre, y up).
    Vec2 toWorld(Vec2 px) const;
    Vec2 toPixels(Vec2 world) const;
    // World position of an anchor.
    Vec2 anchorPoint(const Anchor& a) const;
    void setSize(int w, int h) {
        width = w;
        height = h;
        safeArea = {0, 0, static_cast<float>(w), static_cast<float>(h)};
    }
};

bool isTopEdge(AnchorEdge e);
bool isBottomEdge(AnchorEdge e);

}  // namespace xq
