/*
 * Fills a scroll list with one row per move, cloned from a row of the scene that stays hidden
 * itself. Each clone takes its move's index as its name, and a tap reads that name back as the
 * number the panel closes with.
 */
#include "table/panel_moves.h"

#include "engine/scroll_area.h"
#include "shell/app_context.h"

namespace xq {

namespace {
constexpr float kRowSpacing = 1.1f;
}  // namespace

void PanelMoves::handlers(HandlerTable& t) {
    t.on("onButtonClose", this, &PanelMoves::onButtonClose);
    t.on("onButtonMove", this, &PanelMoves::onButtonMove);
}

// Two entries share a number: i = 22 and i = 23 both give "12. ", and the odd one gets the
// ellipsis. i must be below moves.size().
std::string PanelMoves::MoveLine(const std::vector<std::string>& moves, size_t i) {
    std::string n = std::to_string(i / 2 + 1) + ". ";
    return i % 2 == 0 ? n + moves[i] : n + "… " + moves[i];
}

void PanelMoves::onStart(bool isAnimationDone) {
    if (!isAnimationDone) return;
    Node* list = node()->find("content/scroll/content");
    Node* prototype = list ? list->find("row") : nullptr;
    if (!prototype) return;
    prototype->setActive(false);
    const float y0 = prototype->position().y;
    for (size_t i = 0; i < moves.size(); ++i) {
        Node* row = prototype->clone(list);
        row->setName(std::to_string(i));
        row->setActive(true);
        row->setPosition({0, y0 - kRowSpacing * static_cast<float>(i), 0});
        if (Node* label = row->find("label")) label->setTextValue(MoveLine(moves, i));
        // The last move is marked.
        if (i + 1 == moves.size()) row->setSpriteName("toplist_bg1");
    }
    ScrollArea* area = node()->find("content/scroll")->getBehaviour<ScrollArea>();
    if (!area) return;
    // The length grows with the rows: 10 moves give 10 * 1.1 + 0.3 = 11.3.
    area->setContentLength(kRowSpacing * static_cast<float>(moves.size()) + 0.3f);
    // The list opens on its newest moves.
    area->setNormalizedPosition(1);
}

void PanelMoves::onButtonClose(Node*) {
    closeWith(Payload());
}

void PanelMoves::onButtonMove(Node* item) {
    if (!item) return;
    const std::string& name = item->name();
    // std::stoul throws on text without a number, so an item whose name is not all digits, such as
    // "row", is ignored here.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) return;
    closeWith(Payload(static_cast<int>(std::stoul(name))));
}

}  // namespace xq
