// What the table's panels ask of the app: the player's record and rewarded videos, through the
// table's options when a test gives them, else the app's own.
#pragma once

#include <functional>
#include <string>

#include "account/user_info.h"
#include "shell/panel_base.h"
#include "table/table_options.h"

namespace xq {

// The one record of the player: the options' when given, else the one on "AppState", else (a
// table run alone) one kept on the panel's node.
UserInfo& TableUser(PanelBase& panel, const TableOptions& options);

// A rewarded video: the options' seam when given, else the ad controller. Only a video watched
// to the end pays; a failure or an early close says why with a toast. Nothing is called once
// the panel is gone. ShowTableVideo hands done the result: "SHOW", "FAILED" or "ABANDON".
void ShowTableVideo(PanelBase& panel, const TableOptions& options,
                    std::function<void(std::string)> done);

// ShowTableVideo, then onShown after a whole video, or the toast of a failed or closed one.
void PlayRewardVideo(PanelBase& panel, const TableOptions& options, std::function<void()> onShown);

}  // namespace xq
