// GameController runs the start scene: it makes the long-lived "AppState" object with the app
// services and the player account, then walks the start-up chain (consent, advertising id,
// registration with a retry button, analytics, native configuration) while a loading bar
// fills, and ends by loading the home scene (or the table, for a shortcut game).
#pragma once

#include <memory>
#include <string>

#include "host/my_behaviour.h"

namespace xq {

class Tween;
class App;
class UserInfo;

class GameController : public MyBehaviour {
public:
    // afterStart: the scene loaded at the end in place of home ("" = SCENE_NAME.HOME).
    explicit GameController(std::string afterStart = "") : afterStart_(std::move(afterStart)) {}

    NodeRef bg;
    std::string panelPrivacyInstantiate = "PanelPrivacy";
    std::string panelToastInstantiate = "toast";
    NodeRef loading;
    NodeRef buttonRetry;
    NodeRef naiveGO, adGO, appGO;

    // The bar's width for its progress p (its local z).
    static float BarWidth(float p);

    void onButtonRetry(Node* item);
    // A tap on the background while the registration failed retries as well.
    void onTouchBg(Node* item);

    void configure(const Props& props) override;
    void start() override;
    void handlers(HandlerTable& t) override;

private:
    void init();
    void privacy();
    void oaid();
    void user();
    void umeng();
    void load(const std::string& data);
    void showsplash();
    void ShowHome();
    void GoHome();

    void startLoading();
    void stopLoading();
    void setProgress(float p);
    App& app();

    std::string afterStart_;
    std::shared_ptr<Tween> bar_;
};

}  // namespace xq
