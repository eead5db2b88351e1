// PanelDone: the results dialog of a match. It clears the pending stake, reports the result,
// shows the won or lost stake with an 8 s countdown that starts the rewarded video by itself,
// reports the payout ("video_win" / "video_lose") and shows what the server paid in its reward
// pop-up. Both reports are kept by the account until the server has them; when the payout gets
// no answer the dialog says so and offers a retry and a way out (the payout still goes later).
// The back key claims without video, or closes once the pop-up or the notice is shown.
// Arguments "isWin" (bool), "num" (the stake), "CanJuNum", "record" (the game's record that
// the reports carry, table/game_record.h). Reports DESTROY without payload when it closes.
#pragma once

#include <memory>
#include <string>

#include "engine/timers.h"
#include "rules/rewards.h"
#include "shell/panel_base.h"
#include "table/table_options.h"

namespace xq {

class UserInfo;

class PanelDone : public PanelBase {
public:
    std::shared_ptr<TableOptions> options = std::make_shared<TableOptions>();

    bool isLoading = false;

    void onStart(bool isAnimationDone) override;
    void onKeyCodeBack() override;
    void handlers(HandlerTable& t) override;

    void onSend();
    void onShowDone();
    void onButtonDone(Node* item);
    void onClose(const std::string& isVideo);
    void onButtonClose(Node* item);

    bool isWin() const { return isWin_; }
    int num() const { return num_; }
    // The amount the reward pop-up shows for a payout with or without video.
    static int Payout(bool isWin, int num, bool video) {
        return isWin && video ? num * XQ::WIN_VIDEO_FACTOR : num;
    }

private:
    UserInfo& user();
    void stopCountdown();
    int level() const;
    // The buttons of the result shown ("Content/win" or "Content/defeat").
    Node* buttons() const;
    void onPayout(bool ok, bool video);
    // The notice in place of the buttons: kept (a retry sends it again) or refused.
    void showNoAnswer(bool kept);

    bool isWin_ = false;
    int num_ = 0;
    std::string record_;
    int n_ = 8;
    TimerHandle countdown_;
    std::string payout_;  // the request id of the payout, once claimed
};

}  // namespace xq
