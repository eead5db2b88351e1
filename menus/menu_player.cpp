#include "menus/menu_player.h"

#include "engine/remote_images.h"
#include "shell/app_context.h"

namespace xq {

UserInfo& MenuUser(PanelBase& panel) {
    if (UserInfo* u = panel.context().instance.User()) return *u;
    if (UserInfo* own = panel.node()->getBehaviour<UserInfo>()) return *own;
    return *panel.node()->addBehaviour<UserInfo>();
}

Sprite AvatarSprite(const std::string& headimgurl) {
    Sprite s;
    if (RemoteImages::isAddress(headimgurl)) {
        s.name = headimgurl;
        s.fallback = "head1";
    } else {
        s.name = "head" + (headimgurl.empty() ? std::string("1") : headimgurl);
    }
    return s;
}

void ShowAvatar(Node* icon, const std::string& headimgurl) {
    if (!icon) return;
    Sprite a = AvatarSprite(headimgurl);
    Sprite s = icon->sprite() ? *icon->sprite() : Sprite{};
    s.name = a.name;
    s.fallback = a.fallback;
    icon->setSprite(s);
}

}  // namespace xq
