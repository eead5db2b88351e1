// The rewarded video as every screen that pays for one plays it: through a seam when a test
// gives one, else the ad controller. Only a video watched to the end pays; a failed or closed
// one says why with a toast. Nothing is called once the panel is gone.
#pragma once

#include <functional>
#include <string>

#include "shell/panel_base.h"

namespace xq {

// Plays a rewarded video for owner and answers "SHOW", "FAILED" or "ABANDON".
using VideoSeam = std::function<void(Node* owner, std::function<void(std::string)>)>;

// The seam when set, else the ad controller; "FAILED" at once without either. done gets the
// result as it came.
void ShowRewardVideo(PanelBase& panel, const VideoSeam& seam,
                     std::function<void(std::string)> done);

// ShowRewardVideo, then onShown after a whole video, or the toast of a failed ("暂无视频广告，
// 请稍后再试") or closed ("请完整观看视频广告") one. The volume comes back in every case.
void PlayRewardVideo(PanelBase& panel, const VideoSeam& seam, std::function<void()> onShown);

}  // namespace xq
