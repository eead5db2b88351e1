// PanelReady: the ready screen of a match. It charges the stake to the pending bean amount
// before anything shows, slides the two player cards in, shuffles random opponents under a
// countdown until one is found after 2 or 3 s, and closes, leaving the two avatar icons
// ("blackmove", "redmove") at the top of the scene for the table to fly to its banners.
// Reports DESTROY with the opponent (UserEntity) as payload; the back key is ignored.
#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "account/user_entity.h"
#include "engine/timers.h"
#include "shell/panel_base.h"
#include "table/table_options.h"

namespace xq {

class UserInfo;

class PanelReady : public PanelBase {
public:
    std::shared_ptr<TableOptions> options = std::make_shared<TableOptions>();

    NodeRef loading;
    bool isReady = false;
    UserEntity Black;

    void onStart(bool isAnimationDone) override;
    void onKeyCodeBack() override {}

    void onShowReady();
    void onMovePlayer();
    void onButtonClose();

private:
    UserInfo& user();
    void found();

    std::mt19937 rng_{std::random_device{}()};
    int n_ = 5, s_ = 2;
    TimerHandle countdown_, shuffle_;
    NodeRef bar_;
};

}  // namespace xq
