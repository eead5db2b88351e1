// The overlay that plays one effect after a move ("chi", "JiangJun", "JueSha", "KunBi",
// "ShuangPao", "ShuangJuCuo"): the board dims, the effect's word writes itself large in the
// middle of the screen with its sound, and the panel closes itself, telling its opener. Any
// other name closes at once, so a chain of effects never stalls.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/panel_base.h"

namespace xq {

class PanelAnimation : public PanelBase {
public:
    NodeRef mask;
    NodeRef Anim;

    void configure(const Props& props) override;
    void onStart(bool isAnimationDone) override;
    // The back key is ignored while an effect plays.
    void onKeyCodeBack() override {}

    // Seconds one effect's clip lasts.
    static constexpr double kClipSeconds = 1.1;
    // The word shown for an effect name, "" when the name is not an effect.
    static std::string wordOf(const std::string& name);

private:
    void playClip(Node* anim);
};

// Plays the effects of names one after another, each in an overlay made from templateName after a
// short pause, then calls ac. The owner's timers carry the chain: it stops when the owner dies.
void PlayEffects(PanelBase& owner, const std::string& templateName, std::vector<std::string> names,
                 std::function<void()> ac);

}  // namespace xq
