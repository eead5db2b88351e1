#include "menus/panel_select.h"

#include "account/constant_value.h"
#include "menus/menu_player.h"
#include "shell/app_context.h"
#include "shell/layout.h"
#include "shell/rooms.h"

namespace xq {

namespace {
// The room a button ("g1".."g4") stands for: the first of the digits 1-4 its name contains, 0
// for none. It is both the stake's room and the computer's level.
int RoomDigit(const std::string& name) {
    for (char c : {'1', '2', '3', '4'})
        if (name.find(c) != std::string::npos) return c - '0';
    return 0;
}
}  // namespace

void PanelSelect::configure(const Props& props) {
    PanelBase::configure(props);
    for (auto [key, field] : {std::pair{"PanelToolsInstantiate", &PanelToolsInstantiate},
                              {"PanelFreeInstantiate", &PanelFreeInstantiate},
                              {"PanelWinNumInstantiate", &PanelWinNumInstantiate}})
        *field = props.getString(key, *field);
}

void PanelSelect::handlers(HandlerTable& t) {
    t.on("onButtonBack", this, &PanelSelect::onButtonBack);
    t.on("onButtonG", this, &PanelSelect::onButtonG);
}

UserInfo& PanelSelect::user() {
    return record();
}

const UserEntity::User& PanelSelect::ui() {
    return user().entity.user;
}

std::string PanelSelect::WinNumText(int wins, int needed) {
    return "当前胜利" + std::to_string(wins) + "次，需达到" + std::to_string(needed) +
           "次，才可准入";
}

void PanelSelect::onStart(bool isAnimationDone) {
    if (!isAnimationDone) return;
    const Screen& screen = engine()->screen();
    if (Node* bg = node()->find("bg")) bg->setScale({1, UIadaptation::getOnly(screen), 1});
    SetSafeArea(node()->find("buttonBack"));
    SetSafeArea(Content.get());
    showRooms();
    showDou();
}

void PanelSelect::showDou() {
    if (Node* n = node()->find("content/dou1/num"))
        n->setTextValue(Exchange::GetDouSimple(ui().dou1));
}

// The stakes and entry rules on the room cards come from the rooms themselves.
void PanelSelect::showRooms() {
    Node* c = Content ? Content.get() : node();
    for (const Room& r : kRooms) {
        Node* g = c->find("g" + std::to_string(r.number));
        if (!g) continue;
        if (Node* n = g->find("stake")) n->setTextValue("底分 " + std::to_string(r.stake));
        std::string need = "准入 " + std::to_string(r.minBeans) + " 金豆";
        if (r.winsNeeded > 0) need += "，胜利 " + std::to_string(r.winsNeeded) + " 次";
        if (Node* n = g->find("need")) n->setTextValue(need);
    }
}

void PanelSelect::onButtonBack(Node*) {
    context().audio.playButton(0);
    engine()->loadScene(context().sceneNames.HOME);
}

void PanelSelect::onButtonG(Node* item) {
    // Step 1. The room's stake and level.
    context().audio.playButton(0);
    Exchange& x = context().exchange;
    int digit = RoomDigit(item->name());
    x.Num = digit > 0 ? RoomStake(digit) : 0;
    x.Level = digit;
    x.CanJuNum = 0;
    const Room& room = RoomOf(x.Level);
    // Step 2. Not enough beans: the free beans, then the balance again.
    if (ui().dou1 < (digit > 0 ? RoomOf(digit).minBeans : 0)) {
        NodeRef self = node();
        if (auto* p = openPanel<PanelBase>(PanelFreeInstantiate))
            p->SetAgent([this, self](PANEL_AGENT e) {
                if (self && e == PANEL_AGENT::DESTROY) showDou();
            });
        return;
    }
    // Step 3. A room that asks for more wins than the player has.
    if (x.Level == room.number && ui().win < room.winsNeeded) {
        if (auto* p = openPanel<PanelBase>(PanelWinNumInstantiate))
            if (Node* info = p->node()->find("content/info"))
                info->setTextValue(WinNumText(ui().win, room.winsNeeded));
        return;
    }
    // Step 4. The tools offer first unless both match pools are full.
    if (user().GetGameTool(ConstantValue::GAME_RETRY, 0) >= UserInfo::TOOL_MAX &&
        user().GetGameTool(ConstantValue::GAME_HINT, 0) >= UserInfo::TOOL_MAX) {
        startGame();
        return;
    }
    auto* p = openPanel<PanelBase>(PanelToolsInstantiate);
    // An offer that cannot open must not keep the player out of the room.
    if (!p) {
        startGame();
        return;
    }
    NodeRef self = node();
    p->SetAgent([this, self](PANEL_AGENT e) {
         if (self && e == PANEL_AGENT::DESTROY) startGame();
     })->SetArgument({{"CanJuNum", 0}});
}

void PanelSelect::startGame() {
    engine()->loadScene(context().sceneNames.GAME);
}

}  // namespace xq
