// What the table's panels ask of the app: rewarded videos, through the table's options when a
// test gives them, else the app's own.
#pragma once

#include <functional>
#include <string>

#include "account/user_info.h"
#include "shell/panel_base.h"
#include "table/table_options.h"

namespace xq {

// The shell's rewarded video (shell/reward_video.h) through the options' seam: ShowTableVideo
// hands done the result ("SHOW", "FAILED" or "ABANDON").
void ShowTableVideo(PanelBase& panel, const TableOptions& options,
                    std::function<void(std::string)> done);

// After a whole video onShown, else the toast of a failed or closed one.
void PlayRewardVideo(PanelBase& panel, const TableOptions& options, std::function<void()> onShown);

}  // namespace xq
