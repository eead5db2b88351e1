// The three small dialogs every screen uses: the consent dialog of the first start, a
// two-button confirmation and a notice. They carry no game logic; each reports the player's
// choice to its opener through the DESTROY payload and closes with the close pattern of
// PanelBase. Texts come from the templates, or the opener writes them into "content/info".
#pragma once

#include <functional>
#include <string>

#include "shell/app_services.h"
#include "shell/panel_base.h"

namespace xq {

// The consent dialog: "quit" from a button whose node name contains "Quit", "sure" from any
// other. The back key is ignored: the dialog must be answered.
class PanelPrivacy : public PanelBase {
public:
    NodeRef webViewGO;
    std::string webViewInstantiate;
    bool isWebview = false;

    void onStart(bool isAnimationDone) override;
    void onKeyCodeBack() override {}
    void onButton(Node* item);
    // Opens the user agreement ("user") or the privacy policy ("privacy") without closing.
    void onButtonUrl(Node* item);
    // The address onButtonUrl opens for an item name; "" for an unknown item.
    static std::string pageAddress(const HTTP_URL& pages, const std::string& item,
                                   const std::string& pkname);

    void configure(const Props& props) override;
    void handlers(HandlerTable& t) override;
};

// Confirmation: "sure" from onButtonBack, "cancel" from onButtonCancel and the back key.
class PanelBack : public PanelBase {
public:
    void onStart(bool isAnimationDone) override;
    void onKeyCodeBack() override { onButtonCancel(nullptr); }
    void onButtonBack(Node*) { closeWith(std::string("sure")); }
    void onButtonCancel(Node*) { closeWith(std::string("cancel")); }
    void handlers(HandlerTable& t) override;
};

// Notice: both buttons and the back key close it with no payload.
class PanelWarn : public PanelBase {
public:
    void onStart(bool isAnimationDone) override;
    void onKeyCodeBack() override { closeWith(Payload{}); }
    void onButtonBack(Node*) { closeWith(Payload{}); }
    void onButtonCancel(Node*) { closeWith(Payload{}); }
    void handlers(HandlerTable& t) override;
};

void registerDialogs(BehaviourRegistry& registry);

}  // namespace xq
