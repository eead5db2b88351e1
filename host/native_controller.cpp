/*
 * Turns messages from the native host, each a callback name with a text, into deliveries to the
 * bridge's listeners. onMessage looks the name up in a fixed table and runs the matching handler,
 * which hands the text on as it came or first translates an ad state. An ad text that has no
 * translation ends in its handler, so the listeners hear nothing of it.
 */
#include "host/native_controller.h"

#include <charconv>
#include <map>

#include "host/native_control.h"

namespace xq {

namespace {

// The host's texts of the show/fail/close ads (splash, native).
std::optional<std::string> shownState(const std::string& s) {
    if (s == "show") return "SHOW";
    if (s == "fail") return "FAILED";
    if (s == "close") return "CLOSE";
    return std::nullopt;
}

// The host's texts of the videos and the interstitial: only the reward counts as shown, so a
// close before it reads as abandoned; "show" itself grants nothing and is not passed on.
std::optional<std::string> rewardState(const std::string& s) {
    if (s == "reward") return "SHOW";
    if (s == "fail") return "FAILED";
    if (s == "close") return "ABANDON";
    return std::nullopt;
}

}  // namespace

void NativeController::pass(const std::string& method, const std::string& s) {
    control.list.deliver(method, s);
}

void NativeController::onChangeSplashState(const std::string& s) {
    // "portrait" is a fourth text, known to the splash alone. Listeners get SHOW for it as well,
    // so "portrait" followed by "show" delivers SHOW twice.
    if (s == "portrait") {
        if (setPortrait) setPortrait();
        pass("ShowSplash", "SHOW");
        return;
    }
    if (auto state = shownState(s)) pass("ShowSplash", *state);
}

void NativeController::onChangeBannerState(const std::string& s) {
    int v = 0;
    // The whole text has to be one integer: "", "12px" and "+5" are dropped here. Of the accepted
    // ones "0" gives CLOSE, "-1" gives FAILED, and any other number, such as "50", gives SHOW.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return;
    pass("ShowBanner", v == 0 ? "CLOSE" : v == -1 ? "FAILED" : "SHOW");
}

void NativeController::onChangeNativeState(const std::string& s) {
    if (auto state = shownState(s)) pass("ShowNative", *state);
}

void NativeController::onChangeVideoState(const std::string& s) {
    if (auto state = rewardState(s)) pass("ShowVideo", *state);
}

void NativeController::onChangeFullVideoState(const std::string& s) {
    if (auto state = rewardState(s)) pass("ShowFullVideo", *state);
}

void NativeController::onChangeInterState(const std::string& s) {
    if (auto state = rewardState(s)) pass("ShowInter", *state);
}

bool NativeController::onMessage(std::string_view name, const std::any& arg) {
    using Handler = void (NativeController::*)(const std::string&);
    // Built once, on the first message. std::less<> lets find take the string_view without making
    // a std::string of it.
    static const std::map<std::string, Handler, std::less<>> callbacks = {
        {"onGetAdData", &NativeController::onGetAdData},
        {"onGetUmeng", &NativeController::onGetUmeng},
        {"onInitUmeng", &NativeController::onInitUmeng},
        {"onShowPrivacy", &NativeController::onShowPrivacy},
        {"onShowAlert", &NativeController::onShowAlert},
        {"onLogin", &NativeController::onLogin},
        {"onGetOAID", &NativeController::onGetOAID},
        {"onChangeSplashState", &NativeController::onChangeSplashState},
        {"onChangeBannerState", &NativeController::onChangeBannerState},
        {"onChangeNativeState", &NativeController::onChangeNativeState},
        {"onChangeVideoState", &NativeController::onChangeVideoState},
        {"onChangeFullVideoState", &NativeController::onChangeFullVideoState},
        {"onChangeInterState", &NativeController::onChangeInterState},
    };
    auto it = callbacks.find(name);
    // The pointer form of any_cast yields null for an argument of another type, where the
    // reference form would throw.
    const std::string* text = std::any_cast<std::string>(&arg);
    if (it == callbacks.end() || !text) return false;
    (this->*(it->second))(*text);
    // True means that a handler ran, even if it dropped the text.
    return true;
}

}  // namespace xq
