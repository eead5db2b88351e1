/*
 * Hands the table panels' requests for a rewarded video on to the shell, together with the
 * options' own video function; nothing is kept between calls.
 */
#include "table/table_services.h"

#include "shell/app_context.h"
#include "shell/reward_video.h"

namespace xq {

void ShowTableVideo(PanelBase& panel, const TableOptions& options,
                    std::function<void(std::string)> done) {
    ShowRewardVideo(panel, options.showVideo, std::move(done));
}

void PlayRewardVideo(PanelBase& panel, const TableOptions& options, std::function<void()> onShown) {
    PlayRewardVideo(panel, options.showVideo, std::move(onShown));
}

}  // namespace xq
