/*
 * Connects a web view's events to the panel's closing protocol. A close message from the page goes
 * through closeWith, which destroys the node here. The toolbar route does the same reporting and
 * focus return but leaves the destruction to the view.
 */
#include "shell/panel_web.h"

#include "engine/web_view.h"
#include "shell/app_context.h"

namespace xq {

WebView* PanelWeb::web() const {
    return node() ? node()->getBehaviour<WebView>() : nullptr;
}

void PanelWeb::awake() {
    PanelBase::awake();
    WebView* view = web();
    if (!view) {
        logError("panel " + node()->path() + " has no WebView");
        return;
    }
    // The view's callbacks hold a raw this, so each checks self before using the panel.
    NodeRef self = node();
    view->onPageMessage = [this, self](const WebView::Message& m) {
        if (!self.alive()) return;
        // Both parts must match: path "action" and argument button equal to "close". Other
        // messages are ignored and the page stays open.
        auto it = m.args.find("button");
        if (m.path == "action" && it != m.args.end() && it->second == "close")
            closeWith(std::string("action"));
    };
    // The view destroys this node itself once the close is allowed.
    view->onClosing = [this, self] {
        if (!self.alive()) return false;
        if (context().buttonSound) context().buttonSound();
        OnAction(PANEL_AGENT::DESTROY, std::string("done"));
        onDestroy();
        return true;
    };
}

void PanelWeb::onStart(bool isAnimationDone) {
    // Full screen whatever it was opened under; shown at once, without a fade.
    if (!isAnimationDone) node()->setWorldPosition({0, 0, node()->worldPosition().z});
}

void PanelWeb::onKeyCodeBack() {
    // Without page history the press ends here, as this panel holds the focus.
    if (WebView* view = web(); view && view->canGoBack()) view->goBack();
}

PanelWeb* OpenWebView(AppContext& context, const std::string& url, Node* parent) {
    PanelWeb* panel = openPanel<PanelWeb>(context.engine(), "PanelWeb", parent);
    if (!panel) return nullptr;
    if (WebView* view = panel->web()) view->load(url);
    return panel;
}

}  // namespace xq
