/*
 * Fills the player card once, from the record as it stands on opening; it does not follow later
 * changes. WinRate and RecordText depend on their arguments alone.
 */
#include "menus/panel_info.h"

#include <cmath>

#include "menus/menu_player.h"
#include "shell/app_context.h"

namespace xq {

void PanelInfo::handlers(HandlerTable& t) {
    t.on("onButtonClose", this, &PanelInfo::onButtonClose);
}

std::string PanelInfo::WinRate(int win, int draw, int lose) {
    // Widened before adding, so three large int counts cannot overflow.
    long long games = static_cast<long long>(win) + draw + lose;
    // A player without games would otherwise divide by zero.
    if (games <= 0) return "0%";
    // The rate in single precision, rounded half away from zero as a whole percentage.
    float rate = static_cast<float>(win) / static_cast<float>(games);
    // 2 wins in 3 games give 67%; 1 win in 8 is exactly 12.5 and rounds up to 13%.
    return std::to_string(std::llround(static_cast<double>(rate) * 100.0)) + "%";
}

std::string PanelInfo::RecordText(int win, int draw, int lose) {
    return "战绩：" + std::to_string(win) + "胜/" + std::to_string(draw) + "平/" +
           std::to_string(lose) + "负      胜率：" + WinRate(win, draw, lose);
}

void PanelInfo::onStart(bool isAnimationDone) {
    if (isAnimationDone) return;
    node()->setPosition({0, 1, -4});
    // Content may be unset, in which case the child of that name serves; with neither, only the
    // position has changed.
    Node* c = Content ? Content.get() : node()->find("Content");
    if (!c) return;
    const UserEntity::User& me = record().entity.user;
    auto text = [c](const char* path, const std::string& value) {
        // A template may leave out any of these nodes; its line is then skipped.
        if (Node* n = c->find(path)) n->setTextValue(value);
    };
    text("name", "昵称：" + me.nickname);
    ShowAvatar(c->find("icon"), me.headimgurl);
    text("id", "编号：" + me.id);
    text("dou1/num", Exchange::GetDouSimple(me.dou1));
    if (Node* n = c->find("title")) n->setSpriteName(Exchange::GetPlayerRank(me.win));
    text("record", RecordText(me.win, me.draw, me.lose));
    text("info", context().instance.App().CHANNEL + "_" + context().instance.App().VERSION);
}

}  // namespace xq
