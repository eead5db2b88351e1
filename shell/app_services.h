// The app services screens call: the identity of the app towards the server and the host, the
// consent and identity-prompt flags, the toast, the sound switches, the switch taken from the
// native configuration and the names of computer opponents. One App per AppContext, reached
// through its AppInstance; the identity values are the account's AppValues, not a copy.
#pragma once

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "account/app_values.h"
#include "account/user_entity.h"
#include "engine/node.h"
#include "host/native_control.h"

namespace xq {

class Engine;
class Settings;

// Scene names, one set per AppContext; start-up overwrites all seven from the text resource
// "text".
struct SCENE_NAME {
    std::string NODESTROY = "noDestroy";
    std::string HOME = "home";
    std::string TOPLIST = "toplist";
    std::string SELECT = "select";
    std::string SELECT2 = "select2";
    std::string SELECT3 = "select3";
    std::string GAME = "game";
    // Seven comma-separated names in the order above; false (nothing changed) otherwise.
    bool Load(const std::string& text);
};

// Addresses of the web pages, one set per AppContext, from the settings ("privacy_url",
// "user_url", "privacy_child_url", "privacy_all_url"); by default the game server's own pages.
struct HTTP_URL {
    std::string PRIVACY;
    std::string USER;
    std::string PRIVACY_CHILD;
    std::string PRIVACY_ALL;
    void Load(const Settings& settings);
};

class App : public AppValues {
public:
    explicit App(Engine& engine) : engine_(engine) {}

    // Music switch and sound-effect switch: 1 on, 0 off.
    int bgSound = 1;
    int effectSound = 1;
    // "android", "ios" or "editor"; only iPhone builds mute around a video.
    std::string platform = "android";
    // The identity prompt is wanted (native configuration "alert").
    bool isAlert = true;
    // Opponent names, read from the resource "names".
    struct Entity {
        struct RName {
            std::string n;
        };
        std::vector<RName> names;
    } rList;
    // The advertising id of the development desktop (setting "dev_oaid").
    std::string devOAID = "dev-oaid-0001";
    // The application's package identifier on the phones (setting "package_name").
    std::string packageId = "com.brintel.pellam";
    // Listener owner of the host answers App waits for (the "AppState" node).
    NodeRef owner;

    // Keeps the toast template, reads the switches (starting the music when it is on), the
    // identity of the app, and the opponent names.
    void Init(const std::string& ToastInstantiate);
    // Takes the advertising id from the host on Android; always answers true.
    void GetOAID(std::function<void(bool)> act);
    // Shows str in a toast that slides in, waits and slides out; one toast at a time.
    void OpenToast(const std::string& str);
    void OpenBrowser(const std::string& str);
    bool IsInstallApp(const std::string& str);
    bool GetPrivacy();
    void SetPrivacy();
    bool IsShowAlert() const { return isAlert; }
    // The host's identity prompt when it is due; act(true) once answered "1" (or not due).
    void ShowIdentity(std::function<void(bool)> act);
    int GetInt(const std::string& str, int v);
    void SetInt(const std::string& str, int v);
    void OpenFeedBack();
    // isAlert from "alert": false when its text is "0", true otherwise.
    void LoadJson(const std::string& json);
    int SwitchBG();
    int SwitchEffect();
    // A computer opponent: a random name of rList (read from "names" when still empty) and an
    // avatar number "1" to "20"; rng makes the draw repeatable.
    UserEntity GetRandomUI();
    UserEntity GetRandomUI(std::mt19937& rng);
    // Reads rList from the resource "names"; false when it holds no name.
    bool LoadNames();

    std::string panelToastInstantiate = "toast";
    // Toasts on screen by their text.
    std::map<std::string, NodeRef> ToastList;

private:
    void playBG(bool isPlay);
    Engine& engine_;
    // The bridge of the run, or one without a host when the run has none.
    NativeControl& native();
    NativeControl detached_;
};

// The holder of the app services and the player account in the context. The account is the
// UserInfo behaviour on the "AppState" node that start-up makes. Asked for before that (a scene
// opened on its own, a test), User() makes the account there itself: one on the store alone,
// which reaches no server. Either way there is one account per context, and every screen reaches
// it here (PanelBase::record()).
class UserInfo;
class AppInstance {
public:
    explicit AppInstance(Engine& engine) : app(engine), engine_(engine) {}
    xq::App& App() { return app; }
    UserInfo& User();
    // Takes go's UserInfo as the account, then runs App.Init(ToastInstantiate).
    void Init(Node* go, const std::string& ToastInstantiate);
    // Takes go's UserInfo (go keeps it) as the account and hands it the app's values.
    void setAccount(Node* go);

private:
    xq::App app;
    Engine& engine_;
    NodeRef appState_;
};

// The text of a JSON field that may be written as text or as a number; "" when absent.
std::string jsonFieldText(const std::string& json, const std::string& key);

}  // namespace xq
