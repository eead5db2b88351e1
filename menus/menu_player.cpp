#include "menus/menu_player.h"

#include <cstdlib>

#include "engine/remote_images.h"
#include "shell/app_context.h"

namespace xq {

namespace {
constexpr int kAvatars = 20;
}  // namespace

Sprite AvatarSprite(const std::string& headimgurl) {
    Sprite s;
    if (RemoteImages::isAddress(headimgurl)) {
        s.name = headimgurl;
        s.fallback = "head1";
    } else {
        // An avatar number "1" to "20" is a sprite of the book; anything else is the first.
        int n = std::atoi(headimgurl.c_str());
        s.name = "head" + std::to_string(n >= 1 && n <= kAvatars ? n : 1);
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
