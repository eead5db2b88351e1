// Small layout helpers every screen uses, and the little behaviours templates attach:
// PopAnim (pop-up animation each time the node is enabled), TextMeshOrder (draw order of a
// text), Itself (the node survives scene loads).
#pragma once

#include "engine/engine.h"

namespace xq {

class UIadaptation {
public:
    // (longer side ÷ shorter side) ÷ 16:9; 1.0 on a 16:9 screen, more on taller ones.
    static float getOnly(const Screen& screen);
    // Screen height ÷ width.
    static float getH_W(const Screen& screen);
};

// The device safe area in screen pixels (y from the bottom).
class SA {
public:
    static float GetRectY(const Screen& screen);
    static float GetRectHeight(const Screen& screen);
};

// Moves the node's screen-edge anchor out of the unsafe strip: top anchors down by the top
// inset, bottom anchors up by the bottom inset, in design pixels; then re-places the node.
// Each call adds the inset again, so screens call it once, in onStart(true).
void SetSafeArea(Node* anchored);

class PopAnim : public Behaviour {
public:
    NodeRef Content;
    void configure(const Props& props) override;
    void onEnable() override;
};

class TextMeshOrder : public Behaviour {
public:
    int sortOrder = 0;
    std::string sortOrderName = "default";
    void configure(const Props& props) override;
    void start() override { onDraw(); }
    void onDraw();
};

class Itself : public Behaviour {
public:
    void start() override { node()->setPersistent(true); }
};

// Registers ItselfKeyMonitor, PopAnim, TextMeshOrder and Itself under their own names.
void registerShellBehaviours(BehaviourRegistry& registry);

}  // namespace xq
