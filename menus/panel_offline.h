// PanelOffline: collects the beans earned while the app was away (one per 8 s, at most 500),
// three times as many through a rewarded video while the video box is ticked. The amount
// follows the account's offline counter, redrawn at every return to the foreground. After a
// collection only the pop-up remains, and closing it closes the dialog. Opened by its template
// name, "PanelOffline".
#pragma once

#include "account/user_entity.h"
#include "menus/reward_flow.h"
#include "shell/panel_base.h"

namespace xq {

class PanelOffline : public RewardDialog {
public:
    NodeRef buttonOff_video;
    NodeRef loading;
    UserEntity ui;
    bool isOffLine = false;
    bool isBox = true;

    void onStart(bool isAnimationDone) override;
    void onKeyCodeBack() override { onButtonClose(nullptr); }
    void onButtonOff(Node* item);
    void onButtonBox(Node* item);
    void onButtonClosePop(Node* item);
    void onButtonClose(Node* item);

    // Template fields: the paths of buttonOff_video and loading (by default
    // "Content/buttonOff_video" and "Content/loading").
    void handlers(HandlerTable& t) override;

private:
    std::vector<DialogNode> dialogNodes() override;
};

}  // namespace xq
