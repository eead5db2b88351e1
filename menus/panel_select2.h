// PanelSelect2: the endgame categories scene. Four groups of 25 levels; a group opens its map
// page once the player has reached its first level. The continue entry opens the page of the
// player's progress, whose category it names.
#pragma once

#include <string>

#include "account/user_entity.h"
#include "shell/panel_base.h"

namespace xq {

class PanelSelect2 : public PanelBase {
public:
    std::string PanelWarnInstantiate = "PanelLock";

    void onStart(bool isAnimationDone) override;
    void onKeyCodeBack() override { onButtonBack(nullptr); }
    void onButtonBack(Node* item);
    void onButtonG(Node* item);
    void onButtonQuick(Node* item);

    const UserEntity::User& ui();
    // The category title of the progress canju, as the continue entry shows it.
    static std::string ProgressTitle(int canju);

    void configure(const Props& props) override;
    void handlers(HandlerTable& t) override;
};

}  // namespace xq
