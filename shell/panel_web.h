// The game's in-app web page: a panel around the engine's WebView (template "PanelWeb"). While
// it is open it holds the focus, so the back key and screen taps never reach the screen
// beneath; the back key steps back through the page history and otherwise does nothing (the
// page is closed with its toolbar's "关闭").
//
// A page closes the view by linking to the message "xiangqi://action?button=close" (no script
// needed). The opener's agent gets DESTROY with the payload "action" for that message and
// "done" when the player closed the view with the toolbar.
#pragma once

#include <string>

#include "shell/panel_base.h"

namespace xq {

class WebView;

class PanelWeb : public PanelBase {
public:
    WebView* web() const;
    void onKeyCodeBack() override;
    void awake() override;
    void onStart(bool isAnimationDone) override;
};

// Opens the web view on url under parent (the top of the tree when null); nullptr when the
// template cannot be built. An empty or unreachable address shows the view's error text.
PanelWeb* OpenWebView(AppContext& context, const std::string& url, Node* parent = nullptr);

}  // namespace xq
