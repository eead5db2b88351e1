#include "table/banners.h"

#include "shell/exchange.h"
#include "shell/layout.h"
#include "shell/rooms.h"

namespace xq {

void ShowBanners(Node* panel) {
    Node* red = panel->find("content/players/red");
    Node* black = panel->find("content/players/black");
    if (red) red->setActive(false);
    if (black) black->setActive(false);
    ShowPlayerBanner(panel);
    for (const char* c : {"content/players/red/c", "content/players/black/c"})
        if (Node* n = panel->find(c))
            tween::rotateBy(n, -360, 2).setEase(Ease::Linear).setLoops(-1);
    if (Node* n = panel->find("content/players/black/c")) n->setActive(false);
    Node* difen = panel->find("content/players/difen");
    if (Exchange::CanJuNum <= 0) {
        if (difen) difen->setTextValue("底分" + RoomStakeText(Exchange::Level));
        // In a match both banners show at once.
        if (red) red->setActive(true);
        if (black) black->setActive(true);
        return;
    }
    if (red) red->setActive(true);
    if (black) {
        black->setActive(true);
        black->setSpriteName("head20");
        if (Node* t = black->find("title")) t->setSpriteName("rank7");
        if (Node* nm = black->find("name")) nm->setTextValue("世外高人");
    }
    int n = Exchange::CanJuNum;
    std::string title = n <= 25   ? "经典棋局\n第" + Exchange::GetChineseWord(n)
                        : n <= 50 ? "怡情雅趣\n第" + Exchange::GetChineseWord(n - 25)
                        : n <= 75 ? "攻伐杀着\n第" + Exchange::GetChineseWord(n - 50)
                                  : "金戈铁马\n第" + Exchange::GetChineseWord(n - 75);
    if (difen) difen->setTextValue(title + "关");
}

// The player's banner shows a newcomer: head1 and the lowest rank.
void ShowPlayerBanner(Node* panel) {
    Node* red = panel->find("content/players/red");
    if (!red) return;
    red->setSpriteName("head1");
    if (Node* t = red->find("title")) t->setSpriteName(Exchange::GetPlayerRank(0));
}

void ShowTurn(Node* panel, bool computerToMove) {
    Node* red = panel->find("content/players/red/c");
    Node* black = panel->find("content/players/black/c");
    if (red) red->setActive(false);
    if (black) black->setActive(false);
    if (Node* shown = computerToMove ? black : red) shown->setActive(true);
}

void MakeRoomForAds(Engine& engine, Node* panel) {
    // The ad slots belong to the ad controller; the table only makes room on short screens.
    if (UIadaptation::getH_W() > 1.7777778f) return;
    if (Node* r = panel->find("rejoin"); r && r->anchor()) {
        Anchor a = *r->anchor();
        a.offset = {0, 270};
        r->setAnchor(a);
        engine.applyAnchors(r);
    }
}

}  // namespace xq
