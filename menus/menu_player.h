// What the menus show of the player: the account's record and the avatar sprite of a picture.
#pragma once

#include <string>

#include "account/user_info.h"
#include "shell/panel_base.h"

namespace xq {

// The player's account: the one on "AppState", else (a screen opened alone, as by --scene) one
// kept on the panel's node, whose record is empty and whose local values are the store's.
UserInfo& MenuUser(PanelBase& panel);

// The avatar of a picture: "head" followed by an avatar number, or a picture address drawn
// with head1 until it arrives (and for good when it cannot be had); head1 for no picture.
Sprite AvatarSprite(const std::string& headimgurl);
void ShowAvatar(Node* icon, const std::string& headimgurl);

}  // namespace xq
