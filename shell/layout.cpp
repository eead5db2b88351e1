/*
 * Measures the screen's shape and safe area, shifts anchors by the resulting insets, and supplies
 * the behaviours that templates attach by registered name. PopAnim shares fadeMask with the
 * panels.
 */
#include "shell/layout.h"

#include <algorithm>

#include "shell/dialogs.h"
#include "shell/key_monitor.h"
#include "shell/panel_base.h"
#include "shell/panel_web.h"

namespace xq {

namespace {
constexpr double kPopSeconds = 0.2;
}  // namespace

// Width and height may come in either order: 1080 by 2400 gives 2400 / 1080 / 1.7777778 = 1.25 in
// portrait and in landscape.
float UIadaptation::getOnly(const Screen& s) {
    float lo = static_cast<float>(std::min(s.width, s.height));
    float hi = static_cast<float>(std::max(s.width, s.height));
    return hi / lo / 1.7777778f;
}

float UIadaptation::getH_W(const Screen& s) {
    return static_cast<float>(s.height) / static_cast<float>(s.width);
}

float SA::GetRectY(const Screen& s) {
    return s.safeArea.y;
}
float SA::GetRectHeight(const Screen& s) {
    return s.safeArea.h;
}

void SetSafeArea(Node* anchored) {
    if (!anchored || !anchored->anchor() || !anchored->engine()) return;
    Engine* e = anchored->engine();
    const Screen& s = e->screen();
    float h = static_cast<float>(s.height);
    Anchor a = *anchored->anchor();
    // With a height of 2400 and a safe area 2220 high from y 60, the top inset is 2400 - 60 - 2220
    // = 120 pixels and the bottom one 60. Each is scaled by kDesignHeight / h and cut to a whole
    // number; other edges keep their offset.
    if (isTopEdge(a.edge))
        a.offset.y -=
            static_cast<int>((h - SA::GetRectY(s) - SA::GetRectHeight(s)) * kDesignHeight / h);
    else if (isBottomEdge(a.edge))
        a.offset.y += static_cast<int>(SA::GetRectY(s) * kDesignHeight / h);
    anchored->setAnchor(a);
    e->applyAnchors(anchored);
}

void PopAnim::configure(const Props& props) {
    if (Node* c = props.getNode("Content")) Content = c;
}

void PopAnim::onEnable() {
    Node* c = Content.get();
    if (!c || !engine()) return;
    // A node enabled again during its pop would otherwise have two tweens setting its scale.
    engine()->tweens().kill(c);
    c->setScale(0.0f);
    tween::scaleTo(c, 1.0f, kPopSeconds);
    fadeMask(node());
}

void TextMeshOrder::configure(const Props& props) {
    sortOrder = props.getInt("sortOrder", sortOrder);
    sortOrderName = props.getString("sortOrderName", sortOrderName);
}

void TextMeshOrder::onDraw() {
    node()->setSortOrder(sortOrder);
    node()->setLayer(sortOrderName);
}

void registerShellBehaviours(BehaviourRegistry& r) {
    r.add<ItselfKeyMonitor>("ItselfKeyMonitor");
    r.add<PopAnim>("PopAnim");
    r.add<TextMeshOrder>("TextMeshOrder");
    r.add<Itself>("Itself");
    r.add<PanelWeb>("PanelWeb");
    registerDialogs(r);
}

}  // namespace xq
