// PanelFree: a gift of 2000 beans for a player who cannot afford a stake, only through a
// rewarded video. After the grant only the pop-up remains, and closing it closes the dialog;
// the opener refreshes its bean display then. Opened by its template name, "PanelFree" (home,
// the room selection and the table open it).
#pragma once

#include "account/user_entity.h"
#include "menus/reward_flow.h"
#include "shell/panel_base.h"

namespace xq {

class PanelFree : public RewardDialog {
public:
    NodeRef buttonFree_video;
    NodeRef loading;
    UserEntity ui;
    bool isFree = false;

    static constexpr int kGift = 2000;

    void onStart(bool isAnimationDone) override;
    void onKeyCodeBack() override { onButtonClose(nullptr); }
    void onButtonFree(Node* item);
    void onButtonClosePop(Node* item);
    void onButtonClose(Node* item);

    // Template fields: the paths of buttonFree_video and loading (by default
    // "Content/buttonFree_video" and "Content/loading").
    void handlers(HandlerTable& t) override;

private:
    std::vector<DialogNode> dialogNodes() override;
};

}  // namespace xq
