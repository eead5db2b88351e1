/*
 * Picks the source of a rewarded video and turns its text result into a payout or a toast. The
 * result may arrive much later, or before the call returns when there is no source.
 */
#include "shell/reward_video.h"

#include "host/ad_controller.h"
#include "shell/app_context.h"

namespace xq {

void ShowRewardVideo(PanelBase& panel, const VideoSeam& seam,
                     std::function<void(std::string)> done) {
    if (seam) {
        seam(panel.node(), std::move(done));
        return;
    }
    if (AdController* ads = AdControl::GetController()) {
        ads->ShowVideo(panel.node(), std::move(done));
        return;
    }
    done("FAILED");
}

void PlayRewardVideo(PanelBase& panel, const VideoSeam& seam, std::function<void()> onShown) {
    NodeRef self = panel.node();
    PanelBase* p = &panel;
    ShowRewardVideo(panel, seam, [p, self, onShown](const std::string& result) {
        // p is a raw pointer that is valid only while the node lives, so self is tested before p
        // is used. Results other than the three below do nothing.
        if (!self) return;
        AppContext& context = p->context();
        if (result == "SHOW") {
            context.audio.muteall(false);
            onShown();
        } else if (result == "FAILED") {
            context.audio.muteall(false);
            context.instance.App().OpenToast("暂无视频广告，请稍后再试");
        } else if (result == "ABANDON") {
            context.audio.muteall(false);
            context.instance.App().OpenToast("请完整观看视频广告");
        }
    });
}

}  // namespace xq
