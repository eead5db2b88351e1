#include "menus/panel_select3.h"

#include <algorithm>
#include <cstdlib>

#include "account/constant_value.h"
#include "engine/scroll_area.h"
#include "menus/menu_player.h"
#include "shell/app_context.h"
#include "shell/layout.h"

namespace xq {

void PanelSelect3::configure(const Props& props) {
    PanelBase::configure(props);
    MaxNum = std::max(1, props.getInt("MaxNum", MaxNum));
    PanelWarnInstantiate = props.getString("PanelWarnInstantiate", PanelWarnInstantiate);
    PanelToolsInstantiate = props.getString("PanelToolsInstantiate", PanelToolsInstantiate);
}

void PanelSelect3::handlers(HandlerTable& t) {
    t.on("onButtonBack", this, &PanelSelect3::onButtonBack);
    t.on("onButtonG", this, &PanelSelect3::onButtonG);
}

UserInfo& PanelSelect3::user() {
    return record();
}

const UserEntity::User& PanelSelect3::ui() {
    return user().entity.user;
}

Node* PanelSelect3::content() const {
    return Content ? Content.get() : node()->find("content");
}

int PanelSelect3::page() const {
    return std::clamp(context().exchange.CanJuMap, 1, 4);
}

std::string PanelSelect3::MapKey() const {
    return "map" + std::to_string(page());
}

// All of a passed page, the progress part of the page that holds it, none of a page ahead
// (reached only by a shortcut game beyond the progress).
int PanelSelect3::UnlockedCount(int canju) const {
    return std::clamp(canju - MaxNum * (page() - 1), 0, MaxNum);
}

float PanelSelect3::viewLength() const {
    return 19.2f * UIadaptation::getOnly(engine()->screen());
}

void PanelSelect3::onStart(bool isAnimationDone) {
    if (!isAnimationDone) return;
    SetSafeArea(node()->find("buttonBack"));
    Node* c = content();
    if (!c) return;
    // Step 1. The nodes up to the player's progress.
    const int p = page();
    const int n = UnlockedCount(ui().canju);
    for (int k = 1; k <= MaxNum; ++k) {
        Node* level = c->find(std::to_string(k));
        if (!level) continue;
        if (Node* num = level->find("num")) num->setTextValue(std::to_string(k + MaxNum * (p - 1)));
        // Step 2. The unlocked look with the player's avatar.
        if (k > n) continue;
        level->setSpriteName("sr");
        if (Node* num = level->find("num")) num->setPosition({0, -1.06f, 0});
        if (Node* icon = level->find("icon")) {
            icon->setActive(true);
            ShowAvatar(icon, ui().headimgurl);
        }
    }
    // Step 3. The scroll area: the panel itself is the viewport.
    const float view = viewLength();
    const float end = kMapLength - view;
    Vec2 size = node()->size();
    node()->setSize({size.x, view * kPixelsPerUnit});
    ScrollArea* scroll = node()->getBehaviour<ScrollArea>();
    if (!scroll) scroll = node()->addBehaviour<ScrollArea>();
    scroll->setContentLength(kMapLength);
    scroll->setViewLength(view);
    // Step 4. The map from the top of the view down; the content at its end (level 1).
    if (Node* bg = c->find("bg")) bg->setPosition({0, view * 0.5f - kMapLength, 0});
    c->setPosition({0, end, 0});
    // Step 5. Where the player left this page.
    scroll->setOffset(engine()->store().getFloat(MapKey(), end));
}

void PanelSelect3::storePosition() {
    if (Node* c = content()) engine()->store().setFloat(MapKey(), c->position().y);
}

void PanelSelect3::onButtonBack(Node*) {
    storePosition();
    context().audio.playButton(0);
    engine()->loadScene(context().sceneNames.SELECT2);
}

void PanelSelect3::onButtonG(Node* item) {
    // Step 1. The level of the node.
    context().audio.playButton(0);
    int level = std::atoi(item->name().c_str()) + MaxNum * (page() - 1);
    // Step 2. Beyond the progress.
    if (ui().canju < level) {
        openPanel<PanelBase>(PanelWarnInstantiate);
        return;
    }
    // Step 3. The tools offer first unless both endgame pools are full.
    if (user().GetGameTool(ConstantValue::GAME_RETRY, 1) >= UserInfo::TOOL_MAX &&
        user().GetGameTool(ConstantValue::GAME_HINT, 1) >= UserInfo::TOOL_MAX) {
        startLevel(level);
        return;
    }
    auto* p = openPanel<PanelBase>(PanelToolsInstantiate);
    // An offer that cannot open must not keep the player from the level.
    if (!p) {
        startLevel(level);
        return;
    }
    NodeRef self = node();
    p->SetAgent([this, self, level](PANEL_AGENT e) {
         if (self && e == PANEL_AGENT::DESTROY) startLevel(level);
     })->SetArgument({{"CanJuNum", 1}});
}

// Step 4. Starting the level.
void PanelSelect3::startLevel(int level) {
    Exchange& x = context().exchange;
    x.Level = 5;
    x.CanJuNum = level;
    storePosition();
    engine()->loadScene(context().sceneNames.GAME);
}

}  // namespace xq
