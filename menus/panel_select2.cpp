/*
 * Lets the player pick an endgame category. Both routes write the page to Exchange::CanJuMap and
 * load SELECT3: onButtonG for a tapped group, after comparing its first level with the player's
 * progress, and onButtonQuick for the page that progress falls on. onStart fills in the beans and
 * the title of that same page.
 */
#include "menus/panel_select2.h"

#include "menus/menu_player.h"
#include "shell/app_context.h"
#include "shell/layout.h"

namespace xq {

void PanelSelect2::configure(const Props& props) {
    PanelBase::configure(props);
    PanelWarnInstantiate = props.getString("PanelWarnInstantiate", PanelWarnInstantiate);
}

void PanelSelect2::handlers(HandlerTable& t) {
    t.on("onButtonBack", this, &PanelSelect2::onButtonBack);
    t.on("onButtonG", this, &PanelSelect2::onButtonG);
    t.on("onButtonQuick", this, &PanelSelect2::onButtonQuick);
}

const UserEntity::User& PanelSelect2::ui() {
    return record().entity.user;
}

std::string PanelSelect2::ProgressTitle(int canju) {
    // The title of the map page the player has reached.
    static const char* const titles[] = {"(经典棋局）", "(怡情雅趣）", "(攻伐杀着）", "(金戈铁马)"};
    // Pages count from 1 and the array from 0, so this relies on GetCanJuMap staying within 1 to
    // 4.
    return titles[Exchange::GetCanJuMap(canju) - 1];
}

void PanelSelect2::onStart(bool isAnimationDone) {
    if (!isAnimationDone) return;
    const Screen& screen = engine()->screen();
    if (Node* bg = node()->find("bg")) bg->setScale({1, UIadaptation::getOnly(screen), 1});
    SetSafeArea(node()->find("buttonBack"));
    SetSafeArea(Content.get());
    if (Node* n = node()->find("content/dou1/num"))
        n->setTextValue(Exchange::GetDouSimple(ui().dou1));
    if (Node* n = node()->find("g0/num")) n->setTextValue(ProgressTitle(ui().canju));
}

void PanelSelect2::onButtonBack(Node*) {
    context().audio.playButton(0);
    engine()->loadScene(context().sceneNames.HOME);
}

void PanelSelect2::onButtonG(Node* item) {
    context().audio.playButton(0);
    int first = 0;
    for (int page = 1; page <= 4; ++page)
        if (item->name().find(static_cast<char>('0' + page)) != std::string::npos) {
            context().exchange.CanJuMap = page;
            // With 25 levels a page, page 3 starts at 25 × 2 + 1 = 51: progress 51 opens it, 50
            // brings up the warning panel.
            first = Exchange::LEVELS_PER_MAP * (page - 1) + 1;
            break;
        }
    if (first <= ui().canju)
        engine()->loadScene(context().sceneNames.SELECT3);
    else
        openPanel<PanelBase>(PanelWarnInstantiate);
}

void PanelSelect2::onButtonQuick(Node*) {
    context().audio.playButton(0);
    // No lock check is needed, since the page is worked out from the progress itself.
    context().exchange.CanJuMap = Exchange::GetCanJuMap(ui().canju);
    engine()->loadScene(context().sceneNames.SELECT3);
}

}  // namespace xq
