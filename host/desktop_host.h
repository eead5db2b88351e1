// DesktopHost: the native host on this machine. It answers every method as a phone host
// would: ids and versions from the settings (the analytics and advertising ids made once and
// kept in its own store), the native configuration from assets/config/native.json, rewarded
// and full-screen videos as an overlay with a countdown drawn by the engine, banner and native
// slots as labelled placeholders, interstitial and splash as short overlays, the identity
// prompt as a dialog, login codes signed with the key shared with the game server, and the
// browser through xdg-open. Every call is written to an analytics event log. Asynchronous
// answers arrive as messages to the receiver node named by "Init", on the main thread.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/node.h"
#include "host/event_log.h"
#include "host/login_code.h"
#include "host/native_host.h"

namespace xq {

class Engine;
class KeyValueStore;
class Settings;

struct DesktopHostConfig {
    std::string version = "1.0.0", channel = "desktop", wxid = "wxdesktop", uid;
    // The answer to "InitUmeng".
    std::string initUmeng = "1";
    // Native configuration JSON; empty: the text of nativeConfigFile.
    std::string nativeConfig;
    std::filesystem::path nativeConfigFile;
    double videoSeconds = 5, interSeconds = 3, splashSeconds = 2;
    // Share of ad requests that find an ad: 1 always, 0 never.
    double fillRate = 1;
    // The login key (from the file the settings name, shared with the game server); without
    // one every login fails.
    std::optional<std::string> loginKey;
    std::string loginUnionid, loginNickname = "桌面玩家", loginHead;
    // The page "OpenFeedBack" opens; empty: none.
    std::string feedbackUrl;
    std::filesystem::path storeFile, eventLog;
    // The event log moves aside past this size (one older file kept).
    uintmax_t eventLogBytes = 1u << 20;

    // Keys: host_version, host_channel, host_wxid, host_uid, host_init_umeng,
    // host_native_config, host_video_seconds, host_fill_rate, login_key_file,
    // host_login_unionid, host_login_nickname, default_avatar_url, feedback_url, analytics_log_kb.
    // Files live in
    // the engine's assets and user data folders.
    static DesktopHostConfig from(const Settings& settings, const Engine& engine);
};

// The tag of the node a screen holds for the native ad (its position and size).
inline constexpr const char* kNativeSlotTag = "nativeAd";

class DesktopHost : public NativeHost {
public:
    DesktopHost(Engine& engine, DesktopHostConfig config);
    ~DesktopHost() override;

    HostValue call(const std::string& method, const std::vector<std::string>& args) override;

    // Starts a program from its argv; replaced in tests.
    std::function<bool(const std::vector<std::string>&)> spawn;
    // The node the overlays and placeholders live under.
    Node* node() const { return node_.get(); }
    const DesktopHostConfig& config() const { return config_; }

private:
    std::string storedId(const std::string& key);
    bool filled();
    // Sends text to the receiver's callback from the next timer pass.
    void answer(const std::string& callback, const std::string& text);
    void logEvent(const std::string& method, const std::vector<std::string>& args);
    std::string nativeConfig() const;
    Node* overlay(const std::string& templateName);

    void showVideo(const std::string& callback, const std::string& kind);
    // The feedback page for appId in the browser; a warning when no page is set.
    void openFeedBack(const std::string& appId);
    void showTimed(const std::string& templateName, const std::string& callback, double seconds);
    void showBanner();
    void showNative();
    void closeNative();
    void showAlert(const std::string& deviceId);
    void login();
    void open(const std::string& url, const std::string& why);

    Engine& engine_;
    DesktopHostConfig config_;
    std::unique_ptr<KeyValueStore> store_;
    EventLog log_;
    std::mt19937 rng_;
    std::string receiver_;
    NodeRef node_, video_, banner_, native_, timed_, alert_;
    std::vector<pid_t> children_;
};

}  // namespace xq
