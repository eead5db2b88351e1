// AdController: the screens' side of advertising, on the long-lived node "AdController". It
// holds the ad switches of the native configuration, initialises each kind of ad at most once
// per run, and hands every result back to the caller that asked as an ADSTATE name through the
// listener tables list (persistent) and list_once (one-shot). Rewarded video results: "SHOW"
// (grant the reward), "FAILED" (no video), "ABANDON" (closed before the reward). Main thread.
#pragma once

#include <functional>
#include <string>

#include "account/app_values.h"
#include "account/listener_table.h"
#include "account/platform.h"
#include "engine/timers.h"
#include "host/ad_state.h"
#include "host/my_behaviour.h"

namespace xq {

class AdController : public MyBehaviour {
public:
    using Callback = std::function<void(std::string)>;

    // The product flavour of the run (the app sets it from Exchange::Version).
    VERSION Version = VERSION::V550_ORIGIN;
    bool IsShowSplash = false;
    bool isInitNative = false;
    bool ShowVideoSave = false;
    bool IsShowVideo = false;
    bool isInitVideo = false;
    bool IsShowHint = false, IsVideoPen = false, IsVideoCanvas = false, IsVideoNormal = false,
         IsVideoMenu = false;
    bool ShowFullVideoSave = false;
    int RepeatFullVideoCount = 0;
    int RepeatFullVideoCountMax = 0;
    bool IsCanShowFullVideo = true;
    bool IsShowFullVideo = false;
    bool isInitFullVideo = false;
    bool isSetRepeatFullVideo = false;
    bool isInitInter = false;

    // Its listener tables: they end with the controller's node, so nothing outlives a run.
    ListenerTable<std::string> list, list_once;

    // Only android turns the screen to portrait around the splash.
    Platform platform = Platform::ANDROID;
    // Turns the screen to portrait; the desktop window is portrait already.
    std::function<void()> setPortrait;

    // Apply the native configuration ("video", "fullvideo", "inter", then "splash"; RetryJson
    // leaves the splash switch alone). A configuration that is not an object, lacks one of the
    // four keys, or has a malformed entry is refused as a whole with a log line naming the
    // key: false, and every switch keeps its value.
    bool LoadJson(const std::string& json);
    bool RetryJson(const std::string& json);

    void InitVideo();
    void InitFullVideo();
    void InitNative();
    void InitInter();

    bool IsVideoReady();
    void ShowVideo(const ListenerOwner& go, Callback act);
    bool IsFullVideoReady();
    void ShowFullVideo(const ListenerOwner& go, Callback act);
    void ShowInter(const ListenerOwner& go, Callback act);
    void ShowSplash(const ListenerOwner& go, Callback act);
    void ShowBanner(const ListenerOwner& go, Callback act);
    void ShowBannerOnlyBind(const ListenerOwner& go, Callback act);
    void ShowBanner(ADALIGN align);
    void HideBanner(bool isHide);
    void ShowNative(const ListenerOwner& go, Callback act);
    void CloseNative();
    void ClearADS();
    void RecoverADS();

    // One run of the periodic full-screen video (every 10 s once scheduled, V550_AD only).
    void repeatFullVideo();

    void bindAction(const std::string& method, const ListenerOwner& go, Callback act, bool isOnce);
    void sendAction(const std::string& method, const std::string& v);

    static constexpr double REPEAT_SECONDS = 10;

private:
    bool apply(const std::string& json, bool withSplash);
    // Registers the forwarding of method's host states on the first request, then asks.
    void forward(const std::string& method, const Args& args = {});
    void portrait();

    TimerHandle repeat_;
};

}  // namespace xq
