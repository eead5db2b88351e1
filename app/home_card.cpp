/*
 * Copies the account's nickname, beans and avatar onto the home scene at the start and again on
 * each update; comparing before writing leaves unchanged nodes untouched.
 */
#include "app/home_card.h"

#include <cstdlib>

#include "account/user_info.h"
#include "shell/app_context.h"
#include "shell/exchange.h"

namespace xq {

void HomeCard::onStart(bool isAnimationDone) {
    if (!isAnimationDone) show();
}

void HomeCard::update(double) {
    show();
}

void HomeCard::setText(const std::string& path, const std::string& value) {
    Node* n = node()->find(path);
    if (n && (!n->text() || n->text()->value != value)) n->setTextValue(value);
}

void HomeCard::show() {
    UserInfo* account = context().instance.User();
    if (!account) return;
    const auto& u = account->entity.user;
    setText("Content/name", u.nickname);
    setText("Content/dou", Exchange::GetDouSimple(u.dou1));
    // A registered player's picture is an avatar number "1" to "20".
    int avatar = std::atoi(u.headimgurl.c_str());
    // "7" selects the sprite "head7"; atoi gives 0 for text that does not begin with a number, so
    // such a picture leaves the node as it is.
    if (Node* head = node()->find("Content/head"); head && avatar >= 1 && avatar <= 20) {
        std::string sprite = "head" + std::to_string(avatar);
        if (!head->sprite() || head->sprite()->name != sprite) head->setSpriteName(sprite);
    }
}

}  // namespace xq
