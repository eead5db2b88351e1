// NativeController: the receiver of the native host's answers, on the long-lived node
// "NativeController". The host sends each answer as a message named after the callback with a
// std::string; plain answers pass to the bridge's listeners under the method name (the callback
// name without "on"), ad states are translated to ADSTATE names first and other texts dropped.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/node.h"
#include "host/native_control.h"

namespace xq {

class NativeController : public Behaviour {
public:
    // The splash host asks for portrait before it shows; the desktop window is portrait only.
    std::function<void()> setPortrait;
    // The bridge of this run, whose listeners the answers reach.
    NativeControl control;

    void onGetAdData(const std::string& s) { pass("GetAdData", s); }
    void onGetUmeng(const std::string& s) { pass("GetUmeng", s); }
    void onInitUmeng(const std::string& s) { pass("InitUmeng", s); }
    void onShowPrivacy(const std::string& s) { pass("ShowPrivacy", s); }
    void onShowAlert(const std::string& s) { pass("ShowAlert", s); }
    void onLogin(const std::string& s) { pass("Login", s); }
    void onGetOAID(const std::string& s) { pass("GetOAID", s); }

    void onChangeSplashState(const std::string& s);
    void onChangeBannerState(const std::string& s);
    void onChangeNativeState(const std::string& s);
    void onChangeVideoState(const std::string& s);
    void onChangeFullVideoState(const std::string& s);
    void onChangeInterState(const std::string& s);

    // The host's messages: a callback name with a std::string argument.
    bool onMessage(std::string_view name, const std::any& arg) override;

private:
    void pass(const std::string& method, const std::string& s);
};

}  // namespace xq
