/*
 * Runs the gift dialog on the shared reward flow. onStart places the dialog, onButtonFree starts
 * the claim, and the claim's last callback swaps Content for the reward pop-up, whose own close
 * button then ends the dialog.
 */
#include "menus/panel_free.h"

#include "account/user_info.h"
#include "menus/reward_flow.h"
#include "shell/app_context.h"

namespace xq {

std::vector<DialogNode> PanelFree::dialogNodes() {
    return {
        {"buttonFree_video", &buttonFree_video, "Content/buttonFree_video"},
        {"loading", &loading, "Content/loading"},
    };
}

void PanelFree::handlers(HandlerTable& t) {
    t.on("onButtonFree", this, &PanelFree::onButtonFree);
    t.on("onButtonClosePop", this, &PanelFree::onButtonClosePop);
    t.on("onButtonClose", this, &PanelFree::onButtonClose);
}

void PanelFree::onStart(bool isAnimationDone) {
    // The layout is done on the call before the opening animation ends; the later call has nothing
    // left to do.
    if (isAnimationDone) return;
    PlaceRewardDialog(*this, loading.get());
}

void PanelFree::onButtonFree(Node*) {
    // isFree is also handed to ClaimReward by address, so it must stay a member that lives as long
    // as the claim.
    if ((loading && loading->activeSelf()) || isFree) return;
    context().audio.playButton(0);
    // There is no claim without a video; the server's action takes the video flag "0".
    ClaimReward(
        *this, true, &isFree,
        [this](UserInfo& user, const std::string&, std::function<void(bool)> answered) {
            user.PostAction(node(), std::move(answered), "video_free", "0", "0", true, "");
        },
        [this](const std::string&, int credited) {
            // A copy of the record as it stands at this moment; later changes to the record do not
            // reach ui.
            ui = record().entity;
            ShowRewardPop(*this, ShownReward(kGift, credited), "dou1");
            if (Node* c = Content.get()) c->setActive(false);
        });
}

void PanelFree::onButtonClosePop(Node*) {
    HideRewardPop(*this);
    closeWith(Payload{});
}

void PanelFree::onButtonClose(Node*) {
    closeWith(Payload{});
}

}  // namespace xq
