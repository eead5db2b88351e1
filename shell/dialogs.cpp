/*
 * Sets where the three dialogs stand, binds their button names to methods and turns a tap into the
 * payload the opener receives. The consent dialog can also put a web page in front of the player:
 * webViewGO and isWebview follow that page from onButtonUrl until its agent reports back, and the
 * dialog stays open meanwhile. The other two answer straight from their one-line handlers in the
 * class.
 */
#include "shell/dialogs.h"

#include "shell/app_context.h"
#include "shell/app_services.h"
#include "shell/panel_web.h"

namespace xq {

namespace {
const Vec3 kDialogPosition{0, 1, -4};
}  // namespace

void PanelPrivacy::configure(const Props& props) {
    PanelBase::configure(props);
    webViewInstantiate = props.getString("webViewInstantiate", webViewInstantiate);
}

// The position is set only on the call with false; a call with true leaves the node where it is.
void PanelPrivacy::onStart(bool isAnimationDone) {
    if (!isAnimationDone) node()->setPosition(kDialogPosition);
}

void PanelPrivacy::onButton(Node* item) {
    // Case-sensitive on purpose: only "Quit" declines.
    bool quit = item && item->name().find("Quit") != std::string::npos;
    closeWith(std::string(quit ? "quit" : "sure"));
}

// The query is joined with a plain "?", so the configured addresses must carry none of their own.
// Item "privacy" with pkname "x" gives PRIVACY + "?pkname=x&uniwebview=true".
std::string PanelPrivacy::pageAddress(const HTTP_URL& pages, const std::string& item,
                                      const std::string& pkname) {
    if (item == "user") return pages.USER + "?uniwebview=true";
    if (item == "privacy") return pages.PRIVACY + "?pkname=" + pkname + "&uniwebview=true";
    return "";
}

void PanelPrivacy::onButtonUrl(Node* item) {
    isWebview = true;
    if (auto& sound = context().buttonSound) sound();
    // A second tap replaces the page. The reference is emptied at once, so a failed open below
    // leaves no stale one behind.
    if (webViewGO) webViewGO->destroy();
    webViewGO = NodeRef();
    std::string address =
        pageAddress(context().pages, item ? item->name() : "", context().instance.App().PKNAME);
    PanelWeb* web = OpenWebView(context(), address, node());
    if (!web) {
        isWebview = false;
        return;
    }
    webViewGO = web->node()->ref();
    // The page's close message and the toolbar's "关闭" both end the view.
    web->SetAgent([this](PANEL_AGENT, const Payload&) {
        isWebview = false;
        webViewGO = NodeRef();
    });
}

void PanelPrivacy::handlers(HandlerTable& t) {
    t.on("onButton", this, &PanelPrivacy::onButton);
    t.on("onButtonUrl", this, &PanelPrivacy::onButtonUrl);
}

void PanelBack::onStart(bool isAnimationDone) {
    if (!isAnimationDone) node()->setPosition(kDialogPosition);
}

void PanelBack::handlers(HandlerTable& t) {
    t.on("onButtonBack", this, &PanelBack::onButtonBack);
    t.on("onButtonCancel", this, &PanelBack::onButtonCancel);
}

void PanelWarn::onStart(bool isAnimationDone) {
    if (!isAnimationDone) node()->setPosition(kDialogPosition);
}

void PanelWarn::handlers(HandlerTable& t) {
    t.on("onButtonBack", this, &PanelWarn::onButtonBack);
    t.on("onButtonCancel", this, &PanelWarn::onButtonCancel);
}

void registerDialogs(BehaviourRegistry& registry) {
    registry.add<PanelPrivacy>("PanelPrivacy");
    registry.add<PanelBack>("PanelBack");
    registry.add<PanelWarn>("PanelWarn");
}

}  // namespace xq
