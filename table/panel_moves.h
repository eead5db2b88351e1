// PanelMoves: the move list of the table, opened by a tap on its record: every move so far in
// Chinese notation, numbered, the last one marked, in a scroll area. A tap on a move reports its
// index (DESTROY with the index as payload) and closes; the table then shows that position.
#pragma once

#include <string>
#include <vector>

#include "shell/panel_base.h"

namespace xq {

class PanelMoves : public PanelBase {
public:
    // Set by the opener before the panel starts.
    std::vector<std::string> moves;

    void onStart(bool isAnimationDone) override;
    void onKeyCodeBack() override { onButtonClose(nullptr); }
    void handlers(HandlerTable& t) override;

    void onButtonClose(Node* item);
    void onButtonMove(Node* item);

    // "12. 车一平二" for red's move, "12. … 马8进7" for black's.
    static std::string MoveLine(const std::vector<std::string>& moves, size_t i);
};

}  // namespace xq
