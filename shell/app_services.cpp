/*
 * Starts the app's shared services and answers the small requests screens make of them: sound
 * switches, app identity, host calls, stored flags, random opponents and toasts. AppInstance::Init
 * attaches the account node and names it as the owner of host callbacks, then App::Init reads the
 * switches, settles the identity and loads the opponent names. Flags live in the engine's
 * key-value store, so they are read back on the next start, while the toast list and names stay in
 * memory. Host calls go through native(), and sound goes through the AppContext, whose scene names
 * must be loaded before Init on the desktop.
 */
#include "shell/app_services.h"

#include <nlohmann/json.hpp>
#include <random>

#include "account/constant_value.h"
#include "account/local_time.h"
#include "account/user_info.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "host/native_control.h"
#include "shell/app_context.h"
#include "shell/exchange.h"

namespace xq {

namespace {
constexpr float kToastSpeed = 15;  // units per second, each way
// Seconds a toast rests in the middle between its two moves.
constexpr double kToastPause = 0.5;
// Avatars are numbered from 1 to this value, both included.
constexpr int kAvatars = 20;

// Starts with one empty part, so an empty text gives one part and "a,,b" gives three, the middle
// one empty. Line breaks are dropped wherever they stand, so a trailing newline does not end up in
// the last name.
std::vector<std::string> splitCommas(const std::string& text) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == ',')
            parts.emplace_back();
        else if (c != '\n' && c != '\r')
            parts.back() += c;
    }
    return parts;
}

// One generator per thread, seeded on that thread's first call, so it needs no lock.
std::mt19937& generator() {
    static thread_local std::mt19937 g{std::random_device{}()};
    return g;
}
}  // namespace

// The position in the text decides which scene a name is for. With any count but seven nothing is
// assigned and the earlier names stay; a trailing comma already makes eight.
bool SCENE_NAME::Load(const std::string& text) {
    std::vector<std::string> n = splitCommas(text);
    if (n.size() != 7) {
        logError("scene names: expected seven, got " + std::to_string(n.size()));
        return false;
    }
    NODESTROY = n[0], HOME = n[1], TOPLIST = n[2], SELECT = n[3], SELECT2 = n[4], SELECT3 = n[5],
    GAME = n[6];
    return true;
}

// PRIVACY has to be set before the last two addresses, which fall back to it: setting privacy_url
// alone changes all three.
void HTTP_URL::Load(const Settings& s) {
    std::string base = s.get("server_url", "http://127.0.0.1:8787");
    // The game server serves one agreement and one privacy policy, for children as well.
    PRIVACY = s.get("privacy_url", base + "/privacy.html");
    USER = s.get("user_url", base + "/agreement.html");
    PRIVACY_CHILD = s.get("privacy_child_url", PRIVACY);
    PRIVACY_ALL = s.get("privacy_all_url", PRIVACY);
}

// Parses without exceptions: broken JSON yields a discarded value, which is no object and so gives
// "". Numbers and booleans come back as their JSON text, so {"a":0} and {"a":"0"} both give "0". A
// missing field, a null and an empty string cannot be told apart.
std::string jsonFieldText(const std::string& json, const std::string& key) {
    auto j = nlohmann::json::parse(json, nullptr, false);
    if (!j.is_object() || !j.contains(key)) return "";
    const auto& v = j[key];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "";
    return v.dump();
}

void App::Init(const std::string& ToastInstantiate) {
    // Step 1. The toast template and the sound switches; music when it is on.
    panelToastInstantiate = ToastInstantiate;
    // Both switches count as on until a choice has been stored.
    effectSound = GetInt(ConstantValue::APP_EFFECT, 1);
    bgSound = GetInt(ConstantValue::APP_BG, 1);
    if (bgSound == 1) playBG(true);
    // Step 2. The identity of the app: from the host on the phones, fixed on the desktop.
    if (platform == "android" || platform == "ios") {
        bool ios = platform == "ios";
        // A package id that matches neither test below leaves FROM as it was.
        PKNAME = packageId;
        if (PKNAME.find("pellam") != std::string::npos)
            FROM = ios ? "app_pellam_ios" : "app_pellam";
        else if (PKNAME.find("torbin") != std::string::npos)
            FROM = ios ? "app_torbin_ios" : "app_torbin";
        VERSION = native().SafeCall_Return<std::string>("GetVersion").value_or("");
        CHANNEL = native().SafeCall_Return<std::string>("GetUmengChannel").value_or("");
        WXID = native().SafeCall_Return<std::string>("GetWXID").value_or("");
    } else {
        // Reads the loaded scene names, so SCENE_NAME::Load must have run; with an empty name the
        // second identity is not chosen.
        bool two = AppContext::of(engine_).sceneNames.NODESTROY.find("two") != std::string::npos;
        PKNAME = two ? "com.brintel.torbin" : "com.brintel.pellam";
        FROM = two ? "app_torbin" : "app_pellam";
        VERSION = "1.0.0";
        CHANNEL = "tt1";
        WXID = "";
        OAID = devOAID;
    }
    // Step 3. The opponent names.
    if (!LoadNames()) logError("the resource \"names\" holds no name");
}

// Rebuilds the list from scratch, skipping entries without a non-empty string "n". A missing or
// malformed resource leaves the list empty and returns false, and GetRandomUI then tries again.
bool App::LoadNames() {
    rList.names.clear();
    auto text = engine_.resources().text("names");
    auto j = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (j.is_object() && j.contains("names") && j["names"].is_array())
        for (const auto& e : j["names"])
            if (e.is_object() && e.contains("n") && e["n"].is_string() &&
                !e["n"].get<std::string>().empty())
                rList.names.push_back({e["n"].get<std::string>()});
    return !rList.names.empty();
}

// Off Android act runs before this returns and OAID is left alone. On Android it runs when the
// host answers, and always with true, since an unusable id is replaced by a time stamp with a
// random tail. Three leading zeros are enough to count as unusable: "0001" is replaced, "1000" is
// kept.
void App::GetOAID(std::function<void(bool)> act) {
    if (platform != "android") {
        if (act) act(true);
        return;
    }
    // The answer comes through owner's listener, which ends with the tree, before App.
    bool called = native().InvokeNativeControl(owner, "GetOAID", [this, act](std::string id) {
        // An empty id or one of zeros (a device that refuses tracking) is no id.
        if (id.empty() || id.rfind("000", 0) == 0)
            id = formatLocalStamp(std::chrono::system_clock::now()) +
                 Exchange::GetRandomString(4, true, false, false, false, "");
        // Stored before act runs, so the callback can already read it.
        OAID = id;
        if (act) act(true);
    });
    (void)called;  // without a host nothing answers: the start-up waits, as on a phone
}

// Falls back to detached_ when the engine has no host control, so callers need no null check.
NativeControl& App::native() {
    NativeControl* n = NativeControl::of(engine_);
    return n ? *n : detached_;
}

void App::OpenBrowser(const std::string& str) {
    native().SafeCall("OpenBrowser", {str});
}

bool App::IsInstallApp(const std::string& str) {
    // No answer from the host counts as not installed.
    return native().SafeCall_Return<bool>("IsInstallApp", {str}).value_or(false);
}

bool App::GetPrivacy() {
    return GetInt(ConstantValue::APP_PRIVACY, 0) != 0;
}

void App::SetPrivacy() {
    SetInt(ConstantValue::APP_PRIVACY, 1);
}

// Runs act at once when the check is switched off or was passed before. Otherwise act waits for
// the answer "1"; on any other answer it is not called and nothing is stored, so the next call
// asks again.
void App::ShowIdentity(std::function<void(bool)> act) {
    if (!isAlert || GetInt(ConstantValue::APP_IDENTITY, 0) != 0) {
        if (act) act(true);
        return;
    }
    std::string tempId = engine_.store().getString(ConstantValue::USER_TEMPID, "");
    Engine* e = &engine_;
    native().InvokeNativeControl(owner, "ShowAlert",
                                 [act, e](std::string answer) {
                                     if (answer != "1") return;
                                     e->store().setInt(ConstantValue::APP_IDENTITY, 1);
                                     if (act) act(true);
                                 },
                                 {tempId});
}

int App::GetInt(const std::string& str, int v) {
    return engine_.store().getInt(str, v);
}

void App::SetInt(const std::string& str, int v) {
    engine_.store().setInt(str, v);
}

void App::OpenFeedBack() {
    native().SafeCall("OpenFeedBack", {WXID});
}

// Just the value 0, as number or text, switches the identity check off. A missing field or broken
// JSON reads as "" and leaves it on. ShowIdentity reads the result, so this has to run first.
void App::LoadJson(const std::string& json) {
    isAlert = jsonFieldText(json, "alert") != "0";
}

// Stores the new state before the music follows it, and returns it: 1 for on, 0 for off.
int App::SwitchBG() {
    bgSound = bgSound == 0 ? 1 : 0;
    SetInt(ConstantValue::APP_BG, bgSound);
    playBG(bgSound == 1);
    return bgSound;
}

int App::SwitchEffect() {
    effectSound = effectSound == 0 ? 1 : 0;
    SetInt(ConstantValue::APP_EFFECT, effectSound);
    return effectSound;
}

UserEntity App::GetRandomUI() {
    return GetRandomUI(generator());
}

// Takes the generator from the caller, so one with a known seed gives repeatable picks. Without
// names the nickname keeps its default and just the avatar is drawn.
UserEntity App::GetRandomUI(std::mt19937& rng) {
    UserEntity e;
    if (rList.names.empty()) LoadNames();
    if (!rList.names.empty()) {
        // Both bounds are inclusive, hence the minus one; on an empty list it would wrap around,
        // which the check above prevents.
        std::uniform_int_distribution<size_t> pick(0, rList.names.size() - 1);
        e.user.nickname = rList.names[pick(rng)].n;
    }
    std::uniform_int_distribution<int> avatar(1, kAvatars);
    e.user.headimgurl = std::to_string(avatar(rng));
    return e;
}

void App::playBG(bool isPlay) {
    AppContext::of(engine_).audio.playBG(isPlay);
}

void App::OpenToast(const std::string& str) {
    // The same text still showing: nothing to add.
    if (auto it = ToastList.find(str); it != ToastList.end() && it->second.alive()) return;
    Engine* e = &engine_;
    Node* toast = nullptr;
    try {
        // Made before the old toast is removed, so when this throws the one on screen stays.
        toast = e->templates().instantiate(panelToastInstantiate);
    } catch (const std::exception& ex) {
        logError(std::string("toast \"") + str + "\" not shown: " + ex.what());
        return;
    }
    toast->setPersistent(true);
    if (Node* info = toast->find("content/info")) info->setTextValue(str);
    // One toast at a time: the new one replaces any still on screen.
    for (auto& [text, node] : ToastList)
        if (node) node->destroy();
    ToastList.clear();
    ToastList[str] = toast;
    // In from the right, a pause, out to the left, then gone.
    toast->setPosition({10, -2, -7});
    // The steps below run later, when a newer toast may have destroyed this node, so each checks
    // the reference before using it.
    NodeRef ref = toast;
    // Ten units at 15 per second take about 0.67 s each way, so with the pause a toast lasts about
    // 1.8 s.
    tween::moveX(toast, 0, kToastSpeed)
        .setSpeedBased()
        .setEase(Ease::OutQuart)
        .onComplete([this, ref, str, e] {
            if (!ref) return;
            e->timers().after(ref.get(), kToastPause, [this, ref, str] {
                if (!ref) return;
                tween::moveX(ref.get(), -10, kToastSpeed)
                    .setSpeedBased()
                    .setEase(Ease::InQuart)
                    .onComplete([this, ref, str] {
                        // The same text may by now belong to a newer toast, so the entry goes only
                        // if it still holds this node.
                        if (auto it = ToastList.find(str);
                            it != ToastList.end() && it->second == ref)
                            ToastList.erase(it);
                        if (ref) ref->destroy();
                    });
            });
        });
}

// Makes the account node on first use, or when the current one carries no UserInfo. The behaviour
// is added before setAccount, which looks it up to connect it with app.
UserInfo& AppInstance::User() {
    if (UserInfo* account = appState_ ? appState_->getBehaviour<UserInfo>() : nullptr)
        return *account;
    Node* state = engine_.root()->addChild("AppState");
    state->setPersistent(true);
    state->addBehaviour<UserInfo>();
    setAccount(state);
    return *state->getBehaviour<UserInfo>();
}

// Accepts null, which leaves no account node until User() makes one.
void AppInstance::setAccount(Node* go) {
    appState_ = go;
    if (UserInfo* account = go ? go->getBehaviour<UserInfo>() : nullptr) account->setValues(&app);
}

void AppInstance::Init(Node* go, const std::string& ToastInstantiate) {
    setAccount(go);
    // GetOAID and ShowIdentity register their host callbacks under this node, so Init has to come
    // before either.
    app.owner = go;
    app.Init(ToastInstantiate);
}

}  // namespace xq
