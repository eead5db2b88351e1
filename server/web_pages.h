#pragma once
// The web pages the game opens in its in-app web view: the user agreement
// ("/agreement.html") and the privacy policy ("/privacy.html"). Static, in Chinese, each with
// a link that closes the view ("xiangqi://action?button=close").

#include <optional>

#include "server/request.h"

namespace xqs {

// The page's answer (405 for a method other than GET), or nothing when the path is not
// a page.
std::optional<Reply> servePage(const Request& req);

}  // namespace xqs
