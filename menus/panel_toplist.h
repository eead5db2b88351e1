// PanelToplist: the leaderboard scene. Twenty computer players with fixed names, titles and
// fortunes (the same on every device and visit), cloned from the player's own row at the foot
// of the screen; the player takes the first row whose fortune their beans reach.
#pragma once

#include <array>
#include <string>

#include "account/user_entity.h"
#include "shell/panel_base.h"

namespace xq {

class PanelToplist : public PanelBase {
public:
    struct Row {
        int fortune;  // in units of ten thousand beans
        int title;    // the rank sprite number
    };
    static constexpr int kRows = 20;
    static const std::array<Row, kRows> kBoard;

    // The text colour of the player's own row.
    Colour color{0.85f, 0.25f, 0.1f, 1};
    // The player's own row, also the template of the list rows.
    NodeRef HeadInstantiate;

    void onStart(bool isAnimationDone) override;
    void onKeyCodeBack() override { onButtonBack(nullptr); }
    void onButtonBack(Node* item);

    // The place of a player with dou beans: the first row they reach, 21 outside the list.
    static int Place(int dou);

    void configure(const Props& props) override;
    void handlers(HandlerTable& t) override;

private:
    void showMedal(Node* row, int place);
    void showPlayer(Node* row, const UserEntity::User& me);
};

}  // namespace xq
