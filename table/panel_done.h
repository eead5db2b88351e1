// PanelDone: the results dialog of a match. It clears the pending stake, reports the result,
// shows the won or lost stake with an 8 s countdown that starts the rewarded video by itself,
// reports the payout ("video_win" / "video_lose") and shows what the server paid in its reward
// pop-up. Arguments "isWin" (bool), "num" (the stake), "CanJuNum". Reports DESTROY without
// payload when the pop-up is closed.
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

    bool isWin_ = false;
    int num_ = 0;
    int n_ = 8;
    TimerHandle countdown_;
};

}  // namespace xq
