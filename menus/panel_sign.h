// PanelSign: the daily sign-in dialog. A seven-day calendar whose amounts and state come from
// the server; today's claim (five times the amount through a rewarded video while the video box
// is ticked, and by itself 5 s after the calendar loaded when the player has pressed nothing
// and a video is ready); the bonus boxes of days 3, 5 and 7 once those days are signed (twice
// the day's amount, no video). Closes with "0" while something can still be claimed, "1"
// otherwise. Opened by its template name, "PanelSign".
#pragma once

#include "account/user_entity.h"
#include "menus/reward_flow.h"
#include "shell/panel_base.h"

namespace xq {

class PanelSign : public RewardDialog {
public:
    NodeRef buttonSign_video;
    NodeRef effectAdd;
    NodeRef effectDay;
    NodeRef all;
    NodeRef loading;
    UserEntity ui;
    bool isSigning = false;
    bool isBox = true;
    bool isAutoVideo = true;

    void onStart(bool isAnimationDone) override;
    void onKeyCodeBack() override;
    void onSetDays();
    void onButtonSign(Node* item);
    void onButtonAdd(Node* item);
    void onButtonBox(Node* item);
    void onButtonClosePop(Node* item);
    void onButtonClose(Node* item);
    void onTimer();

    // Width of the progress bar for a number of signed days, in pixels.
    static float BarWidth(int signedDays) { return signedDays / 7.0f * 538 + 30; }

    // Template fields: the paths of buttonSign_video, effectAdd, effectDay, all and loading
    // (by default "Content/all/buttonSign_video", "Content/effectAdd", "Content/effectDay",
    // "Content/all", "Content/loading").
    void handlers(HandlerTable& t) override;

private:
    std::vector<DialogNode> dialogNodes() override;
    bool loaded() const;
    // Asks the server for the calendar; without an answer, the network notice and a retry.
    void loadDays();
    // Ticks or clears the video box and renames the claim button to match.
    void setBox(bool ticked);
    void setBoxTween(Node* box, const UserEntity::Sign& entry);
};

}  // namespace xq
