// PanelSpin: the lucky wheel. The slots and the prize of each spin are the server's; the dialog
// writes the slots from the record and turns the wheel so that it comes to rest with the
// pointer inside the won slot, 6 to 9 extra turns clockwise. A spin is paid with 888 beans (the
// server charges them) or with a rewarded video. It cannot be closed while a spin is under
// way. Opened by its template name, "PanelSpin".
#pragma once

#include <random>
#include <string>

#include "account/user_entity.h"
#include "menus/reward_flow.h"
#include "shell/panel_base.h"

namespace xq {

class PanelSpin : public RewardDialog {
public:
    NodeRef zeroG;
    NodeRef buttonSpin;
    NodeRef buttonSpin_video;
    NodeRef all;
    NodeRef pan;
    NodeRef loading;
    UserEntity ui;
    bool isSpining = false;

    // A paid spin needs a balance above this.
    static constexpr int kPaidAbove = 887;

    void onStart(bool isAnimationDone) override;
    void onKeyCodeBack() override;
    void onButtonSpin(Node* item);
    void onButtonClosePop(Node* item);
    void onButtonClose(Node* item);
    void onPlaySpin(const std::string& pos);

    // The slot node of pos on the wheel, or null.
    Node* slot(const std::string& pos) const;
    // The unsigned angle in degrees between the pointer and the slot, seen from the centre.
    float pointerAngle(const std::string& pos) const;
    // Seeds the draws of the wheel (start angle, landing offset, turns, duration).
    void seed(uint32_t s) { rng_.seed(s); }

    // Template fields: the paths of zeroG, buttonSpin, buttonSpin_video, all, pan and loading
    // (by default "Content/all/zeroG", "Content/buttonSpin", "Content/buttonSpin_video",
    // "Content/all", "Content/all/pan", "Content/loading").
    void handlers(HandlerTable& t) override;

private:
    std::vector<DialogNode> dialogNodes() override;
    // Asks the server for the slots; without an answer, the network notice and a retry.
    void loadSlots();
    void setSlots();
    void spin(Node* item);
    std::mt19937 rng_{std::random_device{}()};
};

}  // namespace xq
