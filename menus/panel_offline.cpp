/*
 * Lets the player collect the beans that piled up while away. The amount lives in
 * App().offlineSum: onStart asks for it and prints it, and onButtonOff reads it again when tapped,
 * then hands ClaimReward one callback that sends the request and one that shows the result.
 * onButtonBox decides which button name, and so which kind of claim, that tap carries.
 */
#include "menus/panel_offline.h"

#include "account/user_info.h"
#include "menus/reward_flow.h"
#include "rules/rewards.h"
#include "shell/app_context.h"

namespace xq {

std::vector<DialogNode> PanelOffline::dialogNodes() {
    return {
        {"buttonOff_video", &buttonOff_video, "Content/buttonOff_video"},
        {"loading", &loading, "Content/loading"},
    };
}

void PanelOffline::handlers(HandlerTable& t) {
    t.on("onButtonOff", this, &PanelOffline::onButtonOff);
    t.on("onButtonBox", this, &PanelOffline::onButtonBox);
    t.on("onButtonClosePop", this, &PanelOffline::onButtonClosePop);
    t.on("onButtonClose", this, &PanelOffline::onButtonClose);
}

void PanelOffline::onStart(bool isAnimationDone) {
    if (isAnimationDone) return;
    PlaceRewardDialog(*this, loading.get());
    UserInfo* user = &record();
    // Copied into the callback and tested before this is used, because an answer can arrive after
    // the dialog is gone.
    NodeRef self = node();
    // Answers now and at every return to the foreground, while the dialog lives.
    user->GetOffLineTime(
        node(),
        [this, self](bool ok) {
            if (!self || !ok) return;
            if (Node* info = node()->find("Content/info"))
                info->setTextValue("当前可领取" +
                                   std::to_string(context().instance.App().offlineSum) + "金豆");
        },
        false);
}

void PanelOffline::onButtonOff(Node* item) {
    if ((loading && loading->activeSelf()) || isOffLine) return;
    context().audio.playButton(0);
    if (context().instance.App().offlineSum <= 0) {
        context().instance.App().OpenToast("没有可以领取的金豆");
        return;
    }
    // Holds the sum as it was when the request went out. Both callbacks share it, so the pop-up
    // works from the claimed amount even if offlineSum has changed by the time the answer comes.
    auto claimed = std::make_shared<int>(0);
    ClaimReward(
        *this, IsVideoButton(item), &isOffLine,
        [this, claimed](UserInfo& user, const std::string& video,
                        std::function<void(bool)> answered) {
            *claimed = context().instance.App().offlineSum;
            user.GetOffLineInfo(node(), std::move(answered), std::to_string(*claimed), video, true);
        },
        [this, claimed](const std::string& video, int credited) {
            ui = record().entity;
            const int factor = video == "1" ? XQ::OFFLINE_VIDEO_FACTOR : 1;
            ShowRewardPop(*this, ShownReward(*claimed * factor, credited), "dou1");
            if (Node* c = Content.get()) c->setActive(false);
        });
}

void PanelOffline::onButtonBox(Node*) {
    context().audio.playButton(0);
    isBox = !isBox;
    if (Node* box = node()->find("Content/buttonBox"))
        box->setSpriteName(std::string("cb") + (isBox ? "on" : "off"));
    // The stored reference keeps pointing at the button after the rename, whereas its path under
    // Content changes with the box.
    if (Node* b = buttonOff_video.get()) b->setName(isBox ? "buttonOff_video" : "buttonOff");
}

void PanelOffline::onButtonClosePop(Node*) {
    HideRewardPop(*this);
    closeWith(Payload{});
}

void PanelOffline::onButtonClose(Node*) {
    closeWith(Payload{});
}

}  // namespace xq
