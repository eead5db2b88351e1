/*
 * Carries a panel from its first start to its close. start() saves the current receiver in
 * callback before it takes the focus, and that saved reference is what onDestroy() later hands
 * back. SetDestroy and closeWith share one order: listeners first, then the focus, then the node,
 * so a listener still finds the panel in its tree.
 */
#include "shell/panel_base.h"

#include <algorithm>

#include "account/user_info.h"
#include "shell/app_context.h"

namespace xq {

namespace {
constexpr float kMaskAlpha = 0.53333336f;  // 136 of 255
constexpr double kOpenSeconds = 0.2;
}  // namespace

AppContext& PanelBase::context() const {
    return AppContext::of(*engine());
}

UserInfo& PanelBase::record() const {
    return context().instance.User();
}

void PanelBase::configure(const Props& props) {
    isAnimation = props.getBool("isAnimation", false);
    if (Node* c = props.getNode("Content")) Content = c;
}

void PanelBase::awake() {
    // A Content given by the template wins; the child of that name is looked up when none was set.
    if (Content.empty())
        if (Node* c = node()->find("Content")) Content = c;
}

bool PanelBase::IsFocus() const {
    return node() && context().keys.CurrentReceiver().get() == node();
}

void PanelBase::onKeyCode(Key key) {
    if (key == Key::Back) onKeyCodeBack();
}

PanelBase* PanelBase::SetAgent(std::function<void(PANEL_AGENT)> listener) {
    ac.push_back(std::move(listener));
    return this;
}

PanelBase* PanelBase::SetAgent(std::function<void(PANEL_AGENT, const Payload&)> listener) {
    ac2.push_back(std::move(listener));
    return this;
}

PanelBase* PanelBase::SetArgument(const Arguments& arguments) {
    // Later calls merge into the same map: a repeated key takes the newer value, other keys stay.
    if (!paras) paras.emplace();
    for (auto& [k, v] : arguments) (*paras)[k] = v;
    return this;
}

void PanelBase::OnAction(PANEL_AGENT event, const Payload& payload) {
    // One-argument listeners are one-shot: the list is moved out before the calls, so one added by
    // a listener waits for the next event. The two-argument list is copied and stays registered.
    auto once = std::move(ac);
    ac.clear();
    for (auto& fn : once) fn(event);
    auto both = ac2;
    for (auto& fn : both) fn(event, payload);
}

void PanelBase::WaitForEndOfFrame(std::function<void()> action) {
    engine()->atEndOfFrame(node(), std::move(action));
}

void PanelBase::WaitForSeconds(double seconds, std::function<void()> action) {
    engine()->timers().after(node(), seconds, std::move(action));
}

void PanelBase::onDestroy() {
    context().keys.CurrentReceiver(callback);
}

void PanelBase::SetDestroy() {
    OnAction(PANEL_AGENT::DESTROY, Payload{});
    onDestroy();
    node()->destroy();
}

void PanelBase::closeWith(const Payload& payload) {
    if (auto& sound = context().buttonSound) sound();
    OnAction(PANEL_AGENT::DESTROY, payload);
    onDestroy();
    node()->destroy();
}

void PanelBase::start() {
    // Remember who had the focus, take it.
    keyMonitor& km = context().keys;
    // Must come before the panel takes the focus, or it would save itself as the receiver to
    // return to.
    callback = km.CurrentReceiver();
    km.CurrentReceiver(node());
    // The first start; a panel that closes itself there is done.
    NodeRef self = node();
    // onStart(false) may destroy this node, so self is checked before any member is touched again.
    onStart(false);
    if (!self.alive()) return;
    if (!isAnimation) {
        onStart(true);
        return;
    }
    // Content scales up with the tween's default ease, then the panel is ready.
    Node* content = Content.get();
    if (!content) {
        logError("panel " + node()->path() + " animates but has no Content");
        content = node();
    }
    content->setScale(0.0f);
    // The tween can finish after the panel has closed; self is tested before the captured this is
    // used.
    tween::scaleTo(content, 1.0f, kOpenSeconds).onComplete([this, self] {
        if (self.alive()) onStart(true);
    });
    // The mask fades in alongside.
    if (!fadeMask(node())) logError("panel " + node()->path() + " animates but has no \"mask\"");
}

bool PanelBase::onMessage(std::string_view name, const std::any& arg) {
    if (name == "onKeyCode") {
        if (auto* k = std::any_cast<Key>(&arg)) onKeyCode(*k);
        // The message counts as handled even when arg holds no Key; it is then dropped.
        return true;
    }
    if (name == "onTouchDown") {
        onTouchDown();
        return true;
    }
    return false;
}

bool fadeMask(Node* node) {
    Node* mask = nullptr;
    for (size_t i = 0; i < node->childCount() && !mask; ++i)
        if (node->child(i)->name() == "mask") mask = node->child(i);
    if (!mask) return false;
    const Colour clear{0, 0, 0, 0}, dim{0, 0, 0, kMaskAlpha};
    mask->setColour(clear);
    // The blend follows the fixed time step per update, as the fade always has.
    auto acc = std::make_shared<double>(0.0);
    // With a step of 1/60 s, six updates add up to 0.1 s, so f is 0.5 and the alpha about 0.27.
    // onComplete sets the full value however many updates ran.
    double step = mask->engine() ? mask->engine()->frameStep() : 1.0 / 60.0;
    NodeRef m = mask;
    tween::timeline(mask, kOpenSeconds)
        .onUpdate([m, acc, step, clear, dim] {
            *acc += step;
            float f = static_cast<float>(std::min(*acc / kOpenSeconds, 1.0));
            if (m) m->setColour(lerp(clear, dim, f));
        })
        .onComplete([m, dim] {
            if (m) m->setColour(dim);
        });
    return true;
}

std::string payloadText(const Payload& payload) {
    // A payload made from a plain literal holds a const char*, not a std::string, so both types
    // are tried.
    if (auto* s = std::any_cast<std::string>(&payload)) return *s;
    if (auto* c = std::any_cast<const char*>(&payload)) return *c;
    return "";
}

}  // namespace xq
