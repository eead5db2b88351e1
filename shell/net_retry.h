// The word that the server did not answer, and a way on, in place of a spinner that would
// turn for ever: "请检查网络" with a retry button and, when the panel offers one, a way out
// ("返回"). Shown in the panel's tree where the spinner stands (template "NetRetry").
#pragma once

#include <functional>
#include <string>

#include "shell/panel_base.h"

namespace xq {

// What the player reads when the server did not answer.
inline constexpr const char* kNoNetwork = "请检查网络";

struct NetRetryOptions {
    std::string info = kNoNetwork;
    std::function<void()> retry;  // none: no retry button (the server refused; a retry is vain)
    std::function<void()> quit;   // none: no way-out button (the dialog has its own)
};

// Shows the view as the child "net" of at's parent, at at's place, and hides at (a spinner, a
// row of buttons). A button hides the view (and shows at again) before it runs its callback.
// Null (logged) when the template cannot be read.
Node* ShowNetRetry(Node* at, NetRetryOptions options);
// Hides the view beside at and shows at again.
void HideNetRetry(Node* at);
// The view beside at, when it is shown.
Node* NetRetryShown(Node* at);

}  // namespace xq
