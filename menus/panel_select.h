// PanelSelect: the room selection scene. Four match rooms, each with its stake and computer
// level; a room the player cannot afford opens the free beans, room 4 waits for ten wins. The
// choice goes to the table through Exchange (Level, Num, CanJuNum 0).
#pragma once

#include <string>

#include "account/user_entity.h"
#include "shell/panel_base.h"

namespace xq {

class UserInfo;

class PanelSelect : public PanelBase {
public:
    std::string PanelToolsInstantiate = "PanelTools";
    std::string PanelFreeInstantiate = "PanelFree";
    std::string PanelWinNumInstantiate = "PanelWinNum";

    void onStart(bool isAnimationDone) override;
    void onKeyCodeBack() override { onButtonBack(nullptr); }
    void onButtonBack(Node* item);
    void onButtonG(Node* item);

    // The record the screen shows.
    const UserEntity::User& ui();
    // The room-4 notice for a player with wins matches won.
    static std::string WinNumText(int wins, int needed);

    void configure(const Props& props) override;
    void handlers(HandlerTable& t) override;

private:
    UserInfo& user();
    void showDou();
    void showRooms();
    void startGame();
};

}  // namespace xq
