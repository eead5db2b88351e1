#include "app/home_card.h"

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
}

}  // namespace xq
