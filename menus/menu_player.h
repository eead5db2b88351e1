// The avatar sprite of a player's picture, as the menus show it.
#pragma once

#include <string>

#include "account/user_info.h"
#include "shell/panel_base.h"

namespace xq {

// The avatar of a picture: "head" followed by an avatar number 1 to 20, or a picture address
// drawn with head1 until it arrives (and for good when it cannot be had); head1 otherwise.
Sprite AvatarSprite(const std::string& headimgurl);
void ShowAvatar(Node* icon, const std::string& headimgurl);

}  // namespace xq
