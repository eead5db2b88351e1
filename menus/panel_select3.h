// PanelSelect3: the level map of one endgame category (page Exchange::CanJuMap). A vertical
// scroll of MaxNum level nodes named 1..MaxNum under Content; those up to the player's
// progress are unlocked. Each page keeps its scroll position in the store ("map1".."map4")
// from one visit to the next.
#pragma once

#include <string>

#include "account/user_entity.h"
#include "shell/panel_base.h"

namespace xq {

class UserInfo;

class PanelSelect3 : public PanelBase {
public:
    // Levels per page; the scene sets 25.
    int MaxNum = 1;
    std::string PanelWarnInstantiate = "PanelLock";
    std::string PanelToolsInstantiate = "PanelTools";

    // Length of the map in world units.
    static constexpr float kMapLength = 92;

    void onStart(bool isAnimationDone) override;
    void onKeyCodeBack() override { onButtonBack(nullptr); }
    void onButtonBack(Node* item);
    void onButtonG(Node* item);

    const UserEntity::User& ui();
    int page() const;
    // Unlocked nodes on this page for the progress canju.
    int UnlockedCount(int canju) const;
    // The store key of this page's scroll position.
    std::string MapKey() const;

    void configure(const Props& props) override;
    void handlers(HandlerTable& t) override;

private:
    UserInfo& user();
    Node* content() const;
    float viewLength() const;
    void storePosition();
    void startLevel(int level);
};

}  // namespace xq
