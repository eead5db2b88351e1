#include "host/desktop_host.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include "engine/engine.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "host/open_url.h"

namespace xq {

namespace fs = std::filesystem;

namespace {

int64_t unixNow() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Accepts text only when strtod consumes all of it: "0.5" gives 0.5, while "5s" stops at the s and
// gives nullopt.
std::optional<double> number(const std::string& s) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // NaN must be refused here: both range comparisons in setting() are false for it, so it would
    // pass as a valid value.
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A missing key gives def silently; text that is no number or lies outside lo to hi gives def with
// a warning. Both bounds are accepted.
double setting(const Settings& settings, const std::string& key, double def, double lo, double hi) {
    auto text = settings.find(key);
    if (!text) return def;
    auto v = number(*text);
    if (!v || *v < lo || *v > hi) {
        logWarning("setting " + key + " = \"" + *text + "\" is not a number from " +
                   std::to_string(lo) + " to " + std::to_string(hi) + "; using " +
                   std::to_string(def));
        return def;
    }
    return *v;
}

// A phone's native ad is drawn into a container the screen's layout holds: here the node
// tagged "nativeAd" of the scene. A screen without one shows no native ad, and the open ad
// appears again on the next screen that has one. Placed once per frame the loop steps, so it
// follows scene loads and the slot's own moves.
class NativeAdPlacer : public Behaviour {
public:
    explicit NativeAdPlacer(std::function<Node*()> ad) : ad_(std::move(ad)) {}
    void update(double) override {
        Node* ad = ad_();
        if (!ad) return;
        Engine* e = engine();
        // Looked for once per scene and per opened ad, not on every frame.
        if (e->sceneRoot() != scene_.get() || ad != seen_.get()) {
            scene_ = e->sceneRoot();
            seen_ = ad;
            slot_ = e->findByTag(kNativeSlotTag);
        }
        Node* slot = slot_.get();
        const bool shown = slot && slot->activeInHierarchy() && !slot->hitRect().empty();
        ad->setActive(shown);
        if (!shown) return;
        // Drawn as part of the screen's layout: what the screen draws above its slot (a drawer,
        // a dialog) stays above the ad and takes the taps there.
        Vec3 p = slot->worldPosition();
        ad->setPosition({p.x, p.y, p.z});
        Vec2 size = slot->size();
        ad->setSize(size);
        int order = slot->sortOrder();
        for (Node* n : {ad, ad->find("label"), ad->find("close")}) {
            if (!n) continue;
            n->setLayer(slot->layer());
            n->setSortOrder(order++);
        }
        if (Node* close = ad->find("close"))
            close->setPosition(
                {size.x / 2 / kPixelsPerUnit - 0.45f, size.y / 2 / kPixelsPerUnit - 0.45f, 0});
    }

private:
    std::function<Node*()> ad_;
    NodeRef scene_, seen_, slot_;
};

std::string seconds(double remaining) {
    return std::to_string(static_cast<int>(std::ceil(std::max(0.0, remaining) - 1e-9))) + " 秒";
}

}  // namespace

DesktopHostConfig DesktopHostConfig::from(const Settings& settings, const Engine& engine) {
    DesktopHostConfig c;
    c.version = settings.get("host_version", c.version);
    c.channel = settings.get("host_channel", c.channel);
    c.wxid = settings.get("host_wxid", c.wxid);
    c.uid = settings.get("host_uid", c.uid);
    c.initUmeng = settings.get("host_init_umeng", c.initUmeng);
    c.nativeConfig = settings.get("host_native_config");
    c.nativeConfigFile = engine.config().assetsDir / "config" / "native.json";
    c.videoSeconds = setting(settings, "host_video_seconds", c.videoSeconds, 0, 3600);
    c.fillRate = setting(settings, "host_fill_rate", c.fillRate, 0, 1);
    if (auto file = settings.find("login_key_file"); file && !file->empty()) {
        c.loginKey = readLoginKey(*file);
        if (!c.loginKey) logWarning("cannot read the login key file " + *file + "; logins fail");
    }
    c.loginUnionid = settings.get("host_login_unionid");
    c.loginNickname = settings.get("host_login_nickname", c.loginNickname);
    c.loginHead = settings.get("default_avatar_url");
    c.feedbackUrl = settings.get("feedback_url");
    c.storeFile = engine.config().userDataDir / "host.sqlite3";
    c.eventLog = engine.config().userDataDir / "analytics.log";
    c.eventLogBytes = static_cast<uintmax_t>(
        setting(settings, "analytics_log_kb", static_cast<double>(c.eventLogBytes >> 10), 1, 1e6) *
        1024);
    return c;
}

DesktopHost::DesktopHost(Engine& engine, DesktopHostConfig config)
    : spawn(
          [this](const std::vector<std::string>& argv) { return spawnDetached(argv, children_); }),
      engine_(engine),
      config_(std::move(config)),
      rng_(std::random_device{}()) {
    std::error_code ec;
    if (!config_.storeFile.empty()) {
        fs::create_directories(config_.storeFile.parent_path(), ec);
        store_ = std::make_unique<KeyValueStore>(config_.storeFile);
    }
    if (!config_.eventLog.empty()) {
        log_ = EventLog(config_.eventLog, config_.eventLogBytes);
        if (!log_.ok())
            logWarning("cannot write the analytics event log " + config_.eventLog.string());
    }
    Node* n = engine_.root()->addChild("DesktopHost");
    n->setPersistent(true);
    node_ = n;
    n->addBehaviour<NativeAdPlacer>([this] { return native_.get(); });
}

DesktopHost::~DesktopHost() {
    reapEnded(children_);
    // The reference is null if the node was destroyed before the host.
    if (Node* n = node_.get()) n->destroy();
}

// Returns the stored id, or makes one and stores it, so with a store the first answer for a key is
// repeated in later runs.
std::string DesktopHost::storedId(const std::string& key) {
    if (store_ && store_->hasKey(key)) return store_->getString(key);
    std::uniform_int_distribution<int> hex(0, 15);
    std::string id;
    for (int i = 0; i < 32; ++i) {
        // The hyphens go in before digits 8, 12, 16 and 20, giving groups of 8, 4, 4, 4 and 12
        // digits, 36 characters in all.
        if (i == 8 || i == 12 || i == 16 || i == 20) id.push_back('-');
        id.push_back("0123456789abcdef"[hex(rng_)]);
    }
    if (store_) store_->setString(key, id);
    return id;
}

// Each call is a new draw, so with a rate between 0 and 1 "IsVideoReady" and the "ShowVideo" after
// it can differ. At 0.25 a draw of 0.1 finds an ad and 0.6 does not.
bool DesktopHost::filled() {
    if (config_.fillRate >= 1) return true;
    if (config_.fillRate <= 0) return false;
    return std::uniform_real_distribution<double>(0, 1)(rng_) < config_.fillRate;
}

// The receiver is looked up by name when the timer fires, not when the answer is queued, so the
// text goes to the node that bears the name at that moment. If the host's own node is gone the
// answer is dropped without a warning.
void DesktopHost::answer(const std::string& callback, const std::string& text) {
    Node* n = node_.get();
    if (!n) return;
    engine_.timers().after(n, 0, [this, callback, text] {
        Node* r = receiver_.empty() ? nullptr : engine_.root()->find(receiver_);
        if (!r) {
            logWarning("host answer " + callback + " has no receiver");
            return;
        }
        r->sendMessage(callback, text);
    });
}

void DesktopHost::logEvent(const std::string& method, const std::vector<std::string>& args) {
    nlohmann::json line = {{"time", unixNow()}, {"event", method}, {"args", args}};
    log_.write(line.dump());
}

// The file is opened anew on each call, so an edit to it shows in the next answer without a
// restart.
std::string DesktopHost::nativeConfig() const {
    if (!config_.nativeConfig.empty()) return config_.nativeConfig;
    std::ifstream in(config_.nativeConfigFile);
    if (!in) {
        logWarning("cannot read the native configuration " + config_.nativeConfigFile.string());
        return "";
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Node* DesktopHost::overlay(const std::string& templateName) {
    return engine_.templates().instantiate(templateName, node_.get());
}

HostValue DesktopHost::call(const std::string& method, const std::vector<std::string>& args) {
    logEvent(method, args);
    const std::string arg = args.empty() ? "" : args[0];
    // The methods the desktop answers, one entry each, as the server's route table.
    using Method = std::function<HostValue(DesktopHost&, const std::string& arg)>;
    // A method whose answer, if any, comes later through the receiver.
    auto noValue = [](void (*run)(DesktopHost&, const std::string&)) -> Method {
        return [run](DesktopHost& h, const std::string& a) -> HostValue {
            run(h, a);
            return std::monostate{};
        };
    };
    static const std::unordered_map<std::string_view, Method> kMethods = {
        {"Init",
         [](DesktopHost& h, const std::string& a) -> HostValue {
             h.receiver_ = a;
             return std::monostate{};
         }},
        // Strings and bools, answered at once
        {"GetVersion",
         [](DesktopHost& h, const std::string&) -> HostValue { return h.config_.version; }},
        {"GetUmengChannel",
         [](DesktopHost& h, const std::string&) -> HostValue { return h.config_.channel; }},
        {"GetWXID", [](DesktopHost& h, const std::string&) -> HostValue { return h.config_.wxid; }},
        {"GetOspreyUID",
         [](DesktopHost& h, const std::string&) -> HostValue { return h.storedId("osprey_uid"); }},
        {"GetUID",
         [](DesktopHost& h, const std::string&) -> HostValue {
             return h.config_.uid.empty() ? h.storedId("uid") : h.config_.uid;
         }},
        {"RetryAdData",
         [](DesktopHost& h, const std::string&) -> HostValue { return h.nativeConfig(); }},
        {"IsVideoReady",
         [](DesktopHost& h, const std::string&) -> HostValue { return h.filled(); }},
        {"IsFullVideoReady",
         [](DesktopHost& h, const std::string&) -> HostValue { return h.filled(); }},
        {"IsInstallApp", [](DesktopHost&, const std::string&) -> HostValue { return false; }},
        // Answered later through the receiver
        {"InitUmeng", noValue([](DesktopHost& h, const std::string&) {
             h.answer("onInitUmeng", h.config_.initUmeng);
         })},
        {"GetAdData", noValue([](DesktopHost& h, const std::string&) {
             h.answer("onGetAdData", h.nativeConfig());
         })},
        {"GetOAID", noValue([](DesktopHost& h, const std::string&) {
             h.answer("onGetOAID", h.storedId("oaid"));
         })},
        {"ShowAlert", noValue([](DesktopHost& h, const std::string& a) { h.showAlert(a); })},
        {"Login", noValue([](DesktopHost& h, const std::string&) { h.login(); })},
        {"ShowVideo", noValue([](DesktopHost& h, const std::string&) {
             h.showVideo("onChangeVideoState", "激励视频广告");
         })},
        {"ShowFullVideo", noValue([](DesktopHost& h, const std::string&) {
             h.showVideo("onChangeFullVideoState", "全屏视频广告");
         })},
        {"ShowInter", noValue([](DesktopHost& h, const std::string&) {
             h.showTimed("ad_inter", "onChangeInterState", h.config_.interSeconds);
         })},
        {"ShowSplash", noValue([](DesktopHost& h, const std::string&) {
             h.showTimed("ad_splash", "onChangeSplashState", h.config_.splashSeconds);
         })},
        {"ShowBanner", noValue([](DesktopHost& h, const std::string&) { h.showBanner(); })},
        {"ShowNative", noValue([](DesktopHost& h, const std::string&) { h.showNative(); })},
        // No result
        {"HideBanner", noValue([](DesktopHost& h, const std::string& a) {
             if (Node* b = h.banner_.get()) b->setActive(a != "true");
         })},
        {"CloseNative", noValue([](DesktopHost& h, const std::string&) { h.closeNative(); })},
        {"OpenBrowser",
         noValue([](DesktopHost& h, const std::string& a) { h.open(a, "OpenBrowser"); })},
        {"OpenFeedBack", noValue([](DesktopHost& h, const std::string& a) { h.openFeedBack(a); })},
        // The phone hosts' set-up and clean-up calls: nothing to do here
        {"InitVideo", noValue([](DesktopHost&, const std::string&) {})},
        {"InitFullVideo", noValue([](DesktopHost&, const std::string&) {})},
        {"InitInter", noValue([](DesktopHost&, const std::string&) {})},
        {"InitNative", noValue([](DesktopHost&, const std::string&) {})},
        {"ClearADS", noValue([](DesktopHost&, const std::string&) {})},
        {"RecoverADS", noValue([](DesktopHost&, const std::string&) {})},
    };
    auto it = kMethods.find(method);
    if (it == kMethods.end()) {
        logWarning("desktop host: unknown method " + method);
        return std::monostate{};
    }
    return it->second(*this, arg);
}

void DesktopHost::openFeedBack(const std::string& appId) {
    if (config_.feedbackUrl.empty()) {
        logWarning("OpenFeedBack: no feedback page is set (feedback_url)");
        return;
    }
    open(config_.feedbackUrl + (config_.feedbackUrl.find('?') == std::string::npos ? "?" : "&") +
             "appid=" + HttpService::percentEncode(appId),
         "OpenFeedBack");
}

// A full-screen video: "show" at once, "reward" when the countdown ends, "close" when the
// player closes it, before or after the reward.
void DesktopHost::showVideo(const std::string& callback, const std::string& kind) {
    // One at a time: its result reaches every caller waiting for one.
    if (video_) return;
    if (!filled()) {
        answer(callback, "fail");
        return;
    }
    Node* o = overlay("ad_video");
    // The reference turns null when the overlay is destroyed, which is what lets the next video
    // in.
    video_ = o;
    o->find("Content/kind")->setTextValue(kind);
    Node* num = o->find("Content/countdown/num");
    // The end is fixed once and the text is computed from the clock, so a late tick does not add
    // up. For a 5 second video the tick at 1 second shows 4.
    const double end = engine_.time() + config_.videoSeconds;
    num->setTextValue(seconds(config_.videoSeconds));
    answer(callback, "show");
    // Both timers are given o as their owner because the lambdas hold raw pointers to o and its
    // child, which must not be used after o is destroyed.
    engine_.timers().every(o, 1.0,
                           [this, num, end] { num->setTextValue(seconds(end - engine_.time())); });
    engine_.timers().after(o, config_.videoSeconds, [this, o, callback] {
        o->find("Content/countdown")->setActive(false);
        o->find("Content/reward")->setActive(true);
        answer(callback, "reward");
    });
    o->find("Content/close")->setTapHandler([this, o, callback](Node*) {
        o->destroy();
        answer(callback, "close");
    });
}

// Interstitial and splash: "show", then "close" after a few seconds or when closed.
void DesktopHost::showTimed(const std::string& templateName, const std::string& callback,
                            double seconds) {
    // A second short overlay cannot show now; its caller must not wait for one.
    if (timed_ || !filled()) {
        answer(callback, "fail");
        return;
    }
    Node* o = overlay(templateName);
    timed_ = o;
    answer(callback, "show");
    // The timer and the close button share this function. Whichever comes first destroys the
    // overlay, and the other then finds ref null, so "close" is sent once.
    auto finish = [this, ref = NodeRef(o), callback] {
        if (!ref) return;
        ref->destroy();
        answer(callback, "close");
    };
    // seconds is the parameter here; it hides the helper function of the same name.
    engine_.timers().after(o, seconds, finish);
    o->find("Content/close")->setTapHandler([finish](Node*) { finish(); });
}

// The banner reports "1" and "-1" where the other slots send words. One that already exists, even
// hidden, is shown again without a new fill draw.
void DesktopHost::showBanner() {
    if (Node* b = banner_.get()) {
        b->setActive(true);
        answer("onChangeBannerState", "1");
        return;
    }
    if (!filled()) {
        answer("onChangeBannerState", "-1");
        return;
    }
    banner_ = overlay("ad_banner");
    answer("onChangeBannerState", "1");
}

void DesktopHost::showNative() {
    // A placeholder that is still up needs no fill draw; the request is just answered with "show"
    // again.
    if (!native_) {
        if (!filled()) {
            answer("onChangeNativeState", "fail");
            return;
        }
        native_ = overlay("ad_native");
        // Like a phone's native ad, the player can dismiss it: it stays across scenes and
        // would otherwise cover what lies under it for the rest of the run.
        if (Node* close = native_->find("close"))
            close->setTapHandler([this](Node*) { closeNative(); });
    }
    answer("onChangeNativeState", "show");
}

// Both the placeholder's close button and "CloseNative" end here; with nothing up there is no
// answer.
void DesktopHost::closeNative() {
    if (Node* n = native_.get()) {
        n->destroy();
        answer("onChangeNativeState", "close");
    }
}

void DesktopHost::showAlert(const std::string& deviceId) {
    // A request while the dialog is open adds no second one; the player's reply to the open dialog
    // is the only answer sent.
    if (alert_) return;
    Node* o = overlay("ad_alert");
    alert_ = o;
    o->find("Content/info")->setTextValue("设备 " + deviceId + "\n请确认是您本人在使用");
    // Builds the tap handler for either button; they differ only in the text sent, "1" to confirm
    // and "0" to cancel.
    auto reply = [this, o](const std::string& text) {
        return [this, o, text](Node*) {
            o->destroy();
            answer("onShowAlert", text);
        };
    };
    o->find("Content/sure")->setTapHandler(reply("1"));
    o->find("Content/cancel")->setTapHandler(reply("0"));
}

// The code the game server's identity provider accepts; it never goes to the log.
void DesktopHost::login() {
    if (!config_.loginKey) {
        logWarning("Login: no login key; set login_key_file to the key file the game server reads");
        // An empty code is still sent, so the caller hears that the login failed instead of
        // waiting.
        answer("onLogin", "");
        return;
    }
    LoginIdentity id{config_.loginUnionid, config_.loginNickname, config_.loginHead};
    // Without a configured unionid the stored id stands in, so the same player comes back in later
    // runs as long as the store is kept.
    if (id.unionid.empty()) id.unionid = "desktop-" + storedId("osprey_uid");
    // The code expires after 300 seconds: one issued at 1000 is good until 1300.
    answer("onLogin", issueLoginCode(*config_.loginKey, id, unixNow() + 300));
}

void DesktopHost::open(const std::string& url, const std::string& why) {
    // The scheme is checked before anything starts, so an address of another kind never reaches
    // xdg-open.
    if (!isWebAddress(url)) {
        logWarning(why + ": refused \"" + url + "\": only http and https addresses are opened");
        return;
    }
    // spawn is a replaceable std::function; it is tested first because calling an empty one
    // throws.
    if (!spawn || !spawn({"xdg-open", url})) logWarning(why + ": could not start xdg-open");
}

}  // namespace xq
