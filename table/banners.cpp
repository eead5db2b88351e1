#include "table/banners.h"

#include <algorithm>
#include <exception>

#include "shell/exchange.h"
#include "shell/layout.h"
#include "shell/rooms.h"

namespace xq {

void ShowBanners(Node* panel, const Exchange& game, bool editorLevel) {
    Node* red = panel->find("content/players/red");
    Node* black = panel->find("content/players/black");
    if (red) red->setActive(false);
    if (black) black->setActive(false);
    for (const char* c : {"content/players/red/c", "content/players/black/c"})
        if (Node* n = panel->find(c))
            tween::rotateBy(n, -360, 2).setEase(Ease::Linear).setLoops(-1);
    if (Node* n = panel->find("content/players/black/c")) n->setActive(false);
    Node* difen = panel->find("content/players/difen");
    if (game.CanJuNum <= 0) {
        if (difen) difen->setTextValue("底分" + RoomStakeText(game.Level));
        // In a match the banners show once the ready screen has found the opponent.
        return;
    }
    if (red) red->setActive(true);
    if (black) {
        black->setActive(true);
        black->setSpriteName("head20");
        if (Node* t = black->find("title")) t->setSpriteName("rank7");
        if (Node* nm = black->find("name")) nm->setTextValue("世外高人");
    }
    if (editorLevel) {
        // The editor's own board, not a level of the map.
        if (difen) difen->setTextValue("自定义残局\n试玩");
        return;
    }
    int n = game.CanJuNum;
    // The level's map page and its number within the page.
    static const char* const pages[] = {"经典棋局", "怡情雅趣", "攻伐杀着", "金戈铁马"};
    int page = Exchange::GetCanJuMap(n);
    std::string title = std::string(pages[page - 1]) + "\n第" +
                        Exchange::GetChineseWord(n - Exchange::LEVELS_PER_MAP * (page - 1));
    if (difen) difen->setTextValue(title + "关");
}

void ShowPlayerBanner(Node* panel, const UserEntity::User& me) {
    Node* red = panel->find("content/players/red");
    if (!red) return;
    // A record without a head gets "head1".
    red->setSpriteName("head" + (me.headimgurl.empty() ? std::string("1") : me.headimgurl));
    if (Node* t = red->find("title")) t->setSpriteName(Exchange::GetPlayerRank(me.win));
    Node* name = red->find("name");
    Node* num = red->find("num");
    Node* dou = red->find("dou");
    Node* bg = red->find("bg");
    if (name) name->setTextValue(me.nickname);
    if (num) num->setTextValue(Exchange::GetDouSimple(me.dou1));
    if (dou) dou->setActive(true);
    // The fitting below needs all four nodes; the texts are already set if one is missing.
    if (!name || !num || !dou || !bg) return;
    // The background fits the longer of the name and the balance line, as rendered.
    auto width = [panel](Node* n) {
        const auto* t = n->text();
        if (!t || t->value.empty()) return 0.0f;
        try {
            return panel->engine()->textMetrics().width(t->value, t->size) * n->scale().x;
        } catch (const std::exception&) {
            return 0.0f;  // no font: the layout keeps the template's sizes
        }
    };
    // Sizes are in hundredths of a position unit, hence the factor 100. With a name 2.0 wide and a
    // balance 1.0 wide, a is 1.4 and w is (2.0 + 0.5) * 100 = 250. The 0.4 leaves space for the
    // bean icon before the number.
    float a = width(num) + 0.4f;
    float w = (std::max(width(name), a) + 0.5f) * 100;
    bg->setSize({w, 142});
    // The layout treats bx as the right edge of the background. With bx 0 and the widths above,
    // the name sits at -1.25, the middle, the icon at (2.5 - 1.4) * 0.5 - 2.5 + 0.2 = -1.75 and
    // the number at -1.55.
    float bx = bg->position().x;
    name->setPosition({bx - w / 100 * 0.5f, 0.19f, 0});
    float dx = (w / 100 - a) * 0.5f + bx - w / 100 + 0.2f;
    dou->setPosition({dx, -0.395f, 0});
    num->setPosition({dx + 0.2f, -0.398f, 0});
}

void ShowTurn(Node* panel, bool computerToMove) {
    Node* red = panel->find("content/players/red/c");
    Node* black = panel->find("content/players/black/c");
    // Both go off first, so at most one is lit, whatever was shown before.
    if (red) red->setActive(false);
    if (black) black->setActive(false);
    if (Node* shown = computerToMove ? black : red) shown->setActive(true);
}

void MakeRoomForAds(Engine& engine, Node* panel, AdController* ads) {
    if (UIadaptation::getH_W(engine.screen()) > 1.7777778f) return;
    // A short screen has no room for the native ad beside the board: the banner at the bottom
    // edge takes its place, and the buttons of the summary stand above it.
    if (ads) {
        ads->CloseNative();
        ads->ShowBanner(ADALIGN::BOTTOM);
    }
    for (const char* name : {"rejoin", "quit"})
        if (Node* r = panel->find(name); r && r->anchor()) {
            Anchor a = *r->anchor();
            a.offset.y = std::max(a.offset.y, 270.0f);
            r->setAnchor(a);
            engine.applyAnchors(r);
        }
}

}  // namespace xq
