// The home scene as far as start-up needs it: the player's picture, nickname and gold beans
// from the account on "AppState". The home screen with its buttons replaces it.
#pragma once

#include "shell/panel_base.h"

namespace xq {

class HomeCard : public PanelBase {
public:
    void onStart(bool isAnimationDone) override;
    // Kept up to date: a record answer may arrive while home is shown.
    void update(double dt) override;

private:
    void show();
    // Only a changed text is written: an unchanged screen is not redrawn.
    void setText(const std::string& path, const std::string& value);
};

}  // namespace xq
