// The base of every screen and dialog. A panel is a behaviour on the root node of its tree.
// When it starts (before its first frame) it takes the focus from the context's keyMonitor, calls
// onStart(false), plays the opening animation when isAnimation is set (Content scales up, the
// "mask" child fades in), then calls onStart(true). Closing reports PANEL_AGENT::DESTROY with a
// payload to the opener, gives the focus back and destroys the node.
//
// Opening a dialog, all in one step (its start runs after the step, so onStart(false) sees
// both agent and arguments):
//   auto* p = openPanel<PanelBack>("PanelBack");
//   p->SetAgent([this](PANEL_AGENT e, const Payload& v) { ... })->SetArgument({{"title", t}});
// Closing it from a button:  closeWith(std::string("sure"));
#pragma once

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"

namespace xq {

class AppContext;
class UserInfo;

enum class PANEL_AGENT : int { DESTROY = 0 };

// What a closing panel hands its opener: a std::string ("sure", "cancel", "quit", "0", "1"),
// a record, or nothing (an empty any).
using Payload = std::any;
using Arguments = std::map<std::string, std::any>;

class PanelBase : public Behaviour {
public:
    // Fields in their order: the animated content node, whether to animate, the receiver to
    // give the focus back to, the one- and two-argument listeners, the arguments.
    NodeRef Content;
    bool isAnimation = false;
    NodeRef callback;
    std::vector<std::function<void(PANEL_AGENT)>> ac;
    std::vector<std::function<void(PANEL_AGENT, const Payload&)>> ac2;
    std::optional<Arguments> paras;

    virtual void onKeyCodeBack() {}
    virtual void onStart(bool isAnimationDone) { (void)isAnimationDone; }
    // Screen taps that no item took, while this panel has focus.
    virtual void onTouchDown() {}

    bool IsFocus() const;
    void onKeyCode(Key key);
    PanelBase* SetAgent(std::function<void(PANEL_AGENT)> listener);
    PanelBase* SetAgent(std::function<void(PANEL_AGENT, const Payload&)> listener);
    PanelBase* SetArgument(const Arguments& arguments);
    // nullptr until the first SetArgument.
    const Arguments* GetArgument() const { return paras ? &*paras : nullptr; }
    void OnAction(PANEL_AGENT event, const Payload& payload);
    // Both waits belong to the panel: they never run once it is destroyed.
    void WaitForEndOfFrame(std::function<void()> action);
    void WaitForSeconds(double seconds, std::function<void()> action);
    // Gives the focus back to the receiver saved at start. Called by the closing code only.
    void onDestroy();
    // Closes without sound or payload.
    void SetDestroy();
    // The close pattern of a dialog button: button sound, OnAction(DESTROY, payload),
    // onDestroy(), destroy the node.
    void closeWith(const Payload& payload);
    // The services of the app this panel runs in.
    AppContext& context() const;
    // The player's record: the one account of the app (AppInstance::User()).
    UserInfo& record() const;
    // openPanel in this panel's engine.
    template <class T>
    T* openPanel(const std::string& templateName, Node* parent = nullptr) const;

    // Template fields: "isAnimation" (bool), "Content" (path, default the child "Content").
    void configure(const Props& props) override;
    void awake() override;
    void start() override;
    bool onMessage(std::string_view name, const std::any& arg) override;
};

// Fades the direct child "mask" of node from clear to black at 136/255 over 0.2 s. False when
// there is no such child.
bool fadeMask(Node* node);

// Creates a panel from its template under parent (the top of the tree when null) and returns
// its panel behaviour, or nullptr (logged, nothing left behind) when the template is missing or
// broken or has no panel: a dialog that cannot open must not end the game.
template <class T>
T* openPanel(Engine& engine, const std::string& templateName, Node* parent = nullptr) {
    Node* n = nullptr;
    try {
        n = engine.templates().instantiate(templateName, parent);
    } catch (const TemplateError& err) {
        logError(std::string("cannot open panel: ") + err.what());
        return nullptr;
    }
    if (T* p = n->getBehaviour<T>()) return p;
    logError("panel template \"" + templateName + "\" has no panel of the expected type");
    n->destroy();
    return nullptr;
}

template <class T>
T* PanelBase::openPanel(const std::string& templateName, Node* parent) const {
    return xq::openPanel<T>(*engine(), templateName, parent);
}

// The string payload, or "" for any other payload.
std::string payloadText(const Payload& payload);

}  // namespace xq
