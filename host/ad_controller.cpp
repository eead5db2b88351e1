/*
 * Turns a JSON configuration into ad switches and passes ad requests to the native host. A request
 * first binds its callback under a method name, then either goes to the host or is answered at
 * once with a failure; both answers come back through sendAction under that same name. The
 * switches gate video, full-screen video and splash, while banner, inter and native requests go
 * straight to the host. A repeating timer can also request full-screen videos by itself.
 */
#include "host/ad_controller.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"

namespace xq {

namespace {

// Splits at each bar and keeps empty fields: "1||0" gives "1", "" and "0". An empty string gives
// one empty field, so callers may read element 0 without a check.
std::vector<std::string> fields(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t bar = s.find('|', start);
        out.push_back(s.substr(start, bar - start));
        if (bar == std::string::npos) return out;
        start = bar + 1;
    }
}

// The whole string must be a number that fits an int: "30" gives 30, while "", "30s" and " 30"
// give nothing.
std::optional<int> integer(const std::string& s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// The configuration's values are read as text; numbers and booleans as they are written.
std::optional<std::string> text(const nlohmann::json& j) {
    if (j.is_string()) return j.get<std::string>();
    if (j.is_number() || j.is_boolean()) return j.dump();
    return std::nullopt;
}

void refuse(const std::string& why) {
    logWarning("ad configuration refused: " + why + "; the ad switches keep their values");
}

}  // namespace

// --- configuration

bool AdController::LoadJson(const std::string& json) {
    return apply(json, true);
}

bool AdController::RetryJson(const std::string& json) {
    return apply(json, false);
}

// Every check comes before the first assignment, so a refused configuration leaves no switch half
// updated.
bool AdController::apply(const std::string& json, bool withSplash) {
    // With exceptions off, a syntax error yields a discarded value, which fails the object test
    // below like any other non-object.
    auto j = nlohmann::json::parse(json, nullptr, false);
    if (!j.is_object()) {
        refuse("not a JSON object");
        return false;
    }
    std::map<std::string, std::string> v;
    for (const char* key : {"video", "fullvideo", "inter", "splash"}) {
        auto it = j.find(key);
        std::optional<std::string> t = it == j.end() ? std::nullopt : text(*it);
        // "inter" carries nothing the controller reads: any value will do.
        if (it != j.end() && std::string(key) == "inter") t = "";
        if (!t) {
            refuse(std::string("key \"") + key + "\" missing or not a text");
            return false;
        }
        v[key] = *t;
    }
    std::vector<std::string> f = fields(v["video"]);
    // Indexes 0 to 5 are covered by this check, though field 1 is not read. The seventh field is
    // optional and counts as off when absent.
    if (f.size() < 6) {
        refuse("key \"video\" needs at least six fields, has " + std::to_string(f.size()));
        return false;
    }
    std::vector<std::string> g = fields(v["fullvideo"]);
    // "1|30" gives 30 seconds. "1" or "1|x" is refused below, but "0" alone passes because the
    // seconds are then never read.
    std::optional<int> seconds = g.size() == 2 ? integer(g[1]) : std::nullopt;
    if (g[0] == "1" && !seconds) {
        refuse("key \"fullvideo\" needs \"1|<seconds>\"");
        return false;
    }

    // Step 1. Rewarded video
    IsShowVideo = ShowVideoSave = f[0] == "1";
    IsShowHint = f[2] == "1";
    IsVideoPen = f[3] == "1";
    IsVideoCanvas = f[4] == "1";
    IsVideoNormal = f[5] == "1";
    IsVideoMenu = f.size() > 6 && f[6] == "1";

    // Step 2. Full-screen video: only "1" changes anything
    if (g[0] == "1") {
        IsShowFullVideo = true;
        RepeatFullVideoCountMax = *seconds;
        ShowFullVideoSave = true;
        // The flag keeps a second configuration from starting another timer. The running one reads
        // RepeatFullVideoCountMax at each tick, so a new limit still takes effect.
        if (Version == VERSION::V550_AD && !isSetRepeatFullVideo && node()) {
            isSetRepeatFullVideo = true;
            repeat_ =
                engine()->timers().every(node(), REPEAT_SECONDS, [this] { repeatFullVideo(); });
        }
    }

    // Step 3. "inter" is read and changes nothing; Step 4. splash
    if (withSplash) IsShowSplash = v["splash"] != "0";
    return true;
}

// --- initialisation

void AdController::InitVideo() {
    // The flag is set only once the switch is on, so a call made before the configuration arrives
    // does not use up the single initialisation.
    if (!IsShowVideo || isInitVideo) return;
    isInitVideo = true;
    InvokeNativeControl("InitVideo");
}

void AdController::InitFullVideo() {
    if (!IsShowFullVideo || isInitFullVideo) return;
    isInitFullVideo = true;
    InvokeNativeControl("InitFullVideo");
}

void AdController::InitNative() {
    if (isInitNative) return;
    isInitNative = true;
    InvokeNativeControl("InitNative");
}

void AdController::InitInter() {
    if (isInitInter) return;
    isInitInter = true;
    InvokeNativeControl("InitInter");
}

// --- requests

void AdController::forward(const std::string& method, const Args& args) {
    InvokeNativeControlAsync(
        method, [this, method](std::string s) { sendAction(method, s); }, args);
}

bool AdController::IsVideoReady() {
    // The host is asked only when the switch is on, and no answer counts as not ready.
    return IsShowVideo && InvokeNativeControl<bool>("IsVideoReady").value_or(false);
}

void AdController::ShowVideo(const ListenerOwner& go, Callback act) {
    // Binding comes first because the failure below is delivered within this call; a callback
    // bound later would miss it.
    bindAction("ShowVideo", go, std::move(act), true);
    if (IsVideoReady())
        forward("ShowVideo");
    else
        sendAction("ShowVideo", ToName(ADSTATE::FAILED));
}

bool AdController::IsFullVideoReady() {
    return IsShowFullVideo && InvokeNativeControl<bool>("IsFullVideoReady").value_or(false);
}

void AdController::ShowFullVideo(const ListenerOwner& go, Callback act) {
    bindAction("ShowFullVideo", go, std::move(act), true);
    if (IsFullVideoReady())
        forward("ShowFullVideo");
    else
        sendAction("ShowFullVideo", ToName(ADSTATE::FAILED));
}

void AdController::ShowInter(const ListenerOwner& go, Callback act) {
    bindAction("ShowInter", go, std::move(act), false);
    forward("ShowInter");
}

void AdController::portrait() {
    if (platform == Platform::ANDROID && setPortrait) setPortrait();
}

void AdController::ShowSplash(const ListenerOwner& go, Callback act) {
    bindAction("ShowSplash", go, std::move(act), false);
    portrait();
    if (!IsShowSplash) {
        sendAction("ShowSplash", "0");
        return;
    }
    InvokeNativeControlAsync("ShowSplash", [this](std::string s) {
        // Other states are ignored. Closing and failing both end as "0", the same answer as a
        // splash that is switched off, so the caller continues in the same way in all three cases.
        if (s != ToName(ADSTATE::CLOSE) && s != ToName(ADSTATE::FAILED)) return;
        portrait();
        sendAction("ShowSplash", "0");
    });
}

void AdController::ShowBanner(const ListenerOwner& go, Callback act) {
    bindAction("ShowBanner", go, std::move(act), false);
    forward("ShowBanner");
}

void AdController::ShowBannerOnlyBind(const ListenerOwner& go, Callback act) {
    // Sends no request; the callback hears results delivered under "ShowBanner", such as those of
    // the overload that forwards.
    bindAction("ShowBanner", go, std::move(act), false);
}

void AdController::ShowBanner(ADALIGN) {
    InvokeNativeControl("ShowBanner");
}

void AdController::HideBanner(bool isHide) {
    InvokeNativeControl("HideBanner", {isHide ? "true" : "false"});
}

void AdController::ShowNative(const ListenerOwner& go, Callback act) {
    bindAction("ShowNative", go, std::move(act), false);
    forward("ShowNative");
}

void AdController::CloseNative() {
    InvokeNativeControl("CloseNative");
}

void AdController::ClearADS() {
    // The saved copies are left untouched, which is what lets RecoverADS() bring back the
    // configured values.
    IsShowVideo = false;
    IsShowFullVideo = false;
    InvokeNativeControl("ClearADS");
}

void AdController::RecoverADS() {
    IsShowVideo = ShowVideoSave;
    IsShowFullVideo = ShowFullVideoSave;
    InvokeNativeControl("RecoverADS");
}

void AdController::repeatFullVideo() {
    // A limit of zero or less, as from "1|0", turns the automatic video off without affecting
    // direct requests.
    if (!IsShowFullVideo || RepeatFullVideoCountMax <= 0) return;
    // The count is in seconds and keeps growing while a video is held back, so one that is overdue
    // shows at the first tick that allows it. With a limit of 30 and ticks of 10 seconds, the
    // third tick would be the first to qualify.
    RepeatFullVideoCount += static_cast<int>(REPEAT_SECONDS);
    if (!IsCanShowFullVideo || RepeatFullVideoCount < RepeatFullVideoCountMax ||
        !IsFullVideoReady())
        return;
    // The colour-choice and menu screens are never interrupted; the count waits for the next.
    const std::string& scene = engine()->sceneName();
    if (scene.rfind("color", 0) == 0 || scene.rfind("menu", 0) == 0) return;
    // Reset before the request, so a video that then fails also waits a full interval.
    RepeatFullVideoCount = 0;
    // The empty callback binds nothing, but the result still reaches listeners already bound to
    // "ShowFullVideo".
    ShowFullVideo(static_cast<Node*>(nullptr), {});
}

// --- listener tables

void AdController::bindAction(const std::string& method, const ListenerOwner& go, Callback act,
                              bool isOnce) {
    // An empty callback adds no entry, so requests may be made without one.
    if (!act) return;
    (isOnce ? list_once : list).add(method, go, std::move(act));
}

void AdController::sendAction(const std::string& method, const std::string& v) {
    list.deliver(method, v);
    list_once.deliverOnce(method, v);
}

}  // namespace xq
