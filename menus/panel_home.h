// The home screen: the panel of the home scene, the hub start-up reaches last and the selection
// screens return to. It shows the player (nickname, avatar, rank, both bean balances) and keeps
// that display up to date, offers the quick start that continues the mode last played, and opens
// every other mode and dialog: rooms, endgame categories, leaderboard, player card, sign-in,
// spin, offline earnings, free beans, and the settings drawer with the sound switches, feedback,
// account removal and the two web pages. Dialogs are opened by template name: one not built
// into this game yet logs and opens nothing.
#pragma once

#include <string>

#include "account/user_entity.h"
#include "shell/panel_base.h"

namespace xq {

class UserInfo;

class PanelHome : public PanelBase {
public:
    std::string PanelToolsInstantiate = "PanelTools";
    std::string PanelInfoInstantiate = "PanelInfo";
    std::string PanelFreeInstantiate = "PanelFree";
    std::string PanelSpinInstantiate = "PanelSpin";
    std::string PanelSignInstantiate = "PanelSign";
    std::string PanelOfflineInstantiate = "PanelOffline";
    std::string PanelWxInstantiate = "PanelWx";
    std::string PanelOutInstantiate = "PanelOut";
    NodeRef webViewGO;
    std::string webViewInstantiate = "PanelWeb";
    bool isWebview = false;
    bool isQuit = false;

    void onStart(bool isAnimationDone) override;
    void onKeyCodeBack() override;
    void onTouchDown() override;

    void onButtonTop(Node* item);
    void onButtonDown(Node* item);
    void onButtonRight(Node* item);
    void onButtonSet(Node* item);
    // The player display, the quick-start choice, the offline count and the dots.
    void onShowPlayer();
    // The label "middle/quick/num" shows for the player's last mode and progress.
    static std::string QuickLabel(bool lastWasMatch, int dou1, int win, int canju);
    // The room the quick start opens for a match: the highest room the balance and the wins
    // admit, room 1 at least.
    static int QuickRoom(int dou1, int win);

    void configure(const Props& props) override;
    void handlers(HandlerTable& t) override;

private:
    UserInfo* user() const;
    void closeDrawer();
    void onQuick();
    void openSign();
    // Opens the dialog of template name; null (logged, nothing shown) when the template is not
    // part of the game.
    PanelBase* openDialog(const std::string& name);
    // openDialog with an agent that refreshes the player display when the dialog closes.
    PanelBase* openRefreshing(const std::string& name);
    void openWeb(const std::string& url);
    void checkSign();
    void loadScene(const std::string& scene);
    // Each writes only a changed value: an unchanged screen is not redrawn.
    void setText(const std::string& path, const std::string& value);
    void setSprite(const std::string& path, const std::string& name);
    void setActive(const std::string& path, bool active);
    void showRecord();
    // The quick start's match: the room and stake of the balance and wins, into Exchange.
    void chooseQuickRoom(const UserEntity::User& p);
    bool offlineBound_ = false, recordBound_ = false;
};

void registerHome(Engine& engine);

}  // namespace xq
