// PanelInfo: the player card, opened from home's avatar and by the table's info button (which
// closes it when a game ends). It shows the player's own record; it closes without payload.
#pragma once

#include <string>

#include "shell/panel_base.h"

namespace xq {

class PanelInfo : public PanelBase {
public:
    void onStart(bool isAnimationDone) override;
    void onKeyCodeBack() override { onButtonClose(nullptr); }
    void onButtonClose(Node*) { closeWith(Payload{}); }

    // "战绩：5胜/2平/3负      胜率：50%"
    static std::string RecordText(int win, int draw, int lose);
    // win ÷ all games as a whole percentage, "0%" with no games.
    static std::string WinRate(int win, int draw, int lose);

    void handlers(HandlerTable& t) override;
};

}  // namespace xq
