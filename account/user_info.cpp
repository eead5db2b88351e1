// UserInfo: the local operations (store keys, tools, pending amount, offline time) and the
// listener tables.
#include "account/user_info.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <random>

#include "account/local_time.h"
#include "engine/engine.h"
#include "engine/settings.h"
#include "rules/rewards.h"

namespace xq {

namespace {

// Widened before the multiplication so that the product is formed in 64 bits.
constexpr int64_t OFFLINE_CAP_SECONDS = int64_t{XQ::OFFLINE_MAX} * XQ::OFFLINE_SECONDS_PER_BEAN;

// Accepts only a text that is an integer from its first to its last character: "12" gives 12,
// while "", "12 ", "+5" and a number beyond 64 bits give none.
std::optional<int64_t> parseInteger(const std::string& s) {
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

int clampToInt(int64_t v) {
    return static_cast<int>(
        std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The result refers either to a static constant or to the argument itself, so it must not outlive
// type. A text other than the two names serves as the store key unchanged.
const std::string& pendingKey(const std::string& type) {
    if (type == "dou1") return ConstantValue::TEMP_DOU1;
    if (type == "dou2") return ConstantValue::TEMP_DOU2;
    return type;
}

std::string toolKey(const std::string& t, int canju) {
    return t + (canju > 0 ? "1" : "0");
}

}  // namespace

UserInfo::Config UserInfo::configFrom(const Settings& s) {
    Config c;
    c.serverUrl = s.get("server_url", "http://127.0.0.1:8787");
    c.defaultAvatar = s.get("default_avatar_url");
    c.devUnionid = s.get("dev_unionid", "editor-dev-0001");
    c.devNickname = s.get("dev_nickname", "开发者");
    // An unknown platform name falls back to Android instead of failing. timeoutSeconds is not
    // read from the settings and keeps its default.
    c.platform = parsePlatform(s.get("platform", "android")).value_or(Platform::ANDROID);
    return c;
}

UserInfo::UserInfo() : UserInfo(Config{}) {}

// Without a host the account's own AbsentHost stands in, so host_ is never null and its users need
// no check.
UserInfo::UserInfo(Config config, HostPort* host, Clock clock)
    : config_(std::move(config)), host_(host ? host : &absentHost_), clock_(std::move(clock)) {}

// The flag is shared, so a late callback holding a copy of the pointer can still read it once the
// members are gone.
UserInfo::~UserInfo() {
    *alive_ = false;
}

KeyValueStore& UserInfo::store() {
    return engine()->store();
}

std::chrono::system_clock::time_point UserInfo::now() const {
    return clock_ ? clock_() : std::chrono::system_clock::now();
}

// Gives 18 characters, a 14-digit stamp and 4 random digits; ids made within the same second
// differ by those digits alone.
std::string UserInfo::makeTimeId() const {
    // Four digits from an OS-seeded generator behind the local time stamp.
    std::random_device seed;
    std::mt19937 gen(seed());
    std::uniform_int_distribution<int> digit(0, 9);
    std::string id = formatLocalStamp(now());
    for (int i = 0; i < 4; ++i) id += static_cast<char>('0' + digit(gen));
    return id;
}

// --- pending amounts

int UserInfo::GetDou(const std::string& type, bool isClear) {
    const std::string& key = pendingKey(type);
    int amount = clampToInt(parseInteger(store().getString(key, "0")).value_or(0));
    // From here on the returned value is the only copy of the amount, so a caller that clears must
    // take it over.
    if (isClear) store().setString(key, "0");
    return amount;
}

// Adds num to the stored amount, or replaces it when isClear is set: with 30 stored, a num of 5
// leaves 35, or 5 when clearing. An unreadable amount counts as 0, and a sum just past the int
// range is stored as the nearest limit.
void UserInfo::SaveDou(int num, const std::string& type, bool isClear) {
    const std::string& key = pendingKey(type);
    int64_t sum = num;
    if (!isClear) sum += parseInteger(store().getString(key, "0")).value_or(0);
    store().setString(key, std::to_string(clampToInt(sum)));
}

// --- tools

int UserInfo::GetGameTool(const std::string& t, int canju) {
    return std::clamp(store().getInt(toolKey(t, canju), 0), 0, TOOL_MAX);
}

void UserInfo::SaveGameTool(const std::string& t, int i, int canju) {
    // i may be negative to spend tools: 8 held plus 3 is stored as 9, and 1 held minus 2 as 0.
    int64_t sum = int64_t{GetGameTool(t, canju)} + i;
    store().setInt(toolKey(t, canju), static_cast<int>(std::clamp<int64_t>(sum, 0, TOOL_MAX)));
}

// --- small values

int UserInfo::GetGameType() {
    return store().getInt(ConstantValue::GAME_TYPE, 0);
}

void UserInfo::SaveGameType(int i) {
    store().setInt(ConstantValue::GAME_TYPE, i);
}

int UserInfo::GetCanju() {
    return store().getInt("canju", 1);
}

void UserInfo::SaveCanju(int num) {
    // The stored number only rises. A missing key reads as 1, so saving 1 in a fresh store writes
    // nothing.
    if (store().getInt("canju", 1) < num) store().setInt("canju", num);
}

std::string UserInfo::GetSex() {
    return store().getString(ConstantValue::USER_SEX, "none");
}

void UserInfo::SetSex(const std::string& sex) {
    store().setString(ConstantValue::USER_SEX, sex);
    ReportEvent(ReportValue::user_sex, sex, "");
}

// A missing key reads as 0, so this stays true until SetFirstPlay writes 1.
bool UserInfo::GetFirstPlay() {
    return store().getInt(ConstantValue::USER_FIRST_PLAY, 0) == 0;
}

void UserInfo::SetFirstPlay() {
    store().setInt(ConstantValue::USER_FIRST_PLAY, 1);
}

// Needs an id both in the record in memory and in the store; the two are not compared with each
// other.
bool UserInfo::IsLogin() {
    return !entity.user.unionid.empty() &&
           !store().getString(ConstantValue::USER_UNIONID, "").empty();
}

void UserInfo::Logoff() {
    store().deleteAll();  // written through: nothing left to save
    engine()->quit();
}

// --- offline time

void UserInfo::setOffline(bool isClear) {
    // Clearing: the time is spent.
    if (isClear) {
        store().setString(ConstantValue::OFFLINE_SECONDS, "0");
        values().offlineSum = 0;
        return;
    }
    // The stored count, plus the time since the game last went to the background.
    auto date = parseLocalDateTime(store().getString(ConstantValue::OFFLINE_DATE, ""));
    auto seconds = parseInteger(store().getString(ConstantValue::OFFLINE_SECONDS, "0"));
    int64_t total = 0;
    // Both texts must be readable: without a valid date the stored count is dropped as well and
    // the total is 0.
    if (date && seconds) {
        total = *seconds;
        auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now() - *date).count();
        // A clock set back gives a negative span, which is ignored. OFFLINE_DATE is not moved
        // here, so one recorded absence must be counted by one call.
        if (elapsed > 0) total += elapsed;
    }
    // Capped; a negative count would be a negative claim, so it reads as none.
    total = std::clamp<int64_t>(total, 0, OFFLINE_CAP_SECONDS);
    store().setString(ConstantValue::OFFLINE_SECONDS, std::to_string(total));
    // Only whole beans show in offlineSum, while the remainder stays in the stored seconds. If a
    // bean took 60 seconds, a total of 150 would show 2 and the store would still hold 150.
    values().offlineSum = static_cast<int>(total / XQ::OFFLINE_SECONDS_PER_BEAN);
}

void UserInfo::onAppEvent(AppEvent event) {
    switch (event) {
        case AppEvent::Background:
        case AppEvent::Quit:
            store().setString(ConstantValue::OFFLINE_DATE, formatLocalDateTime(now()));
            break;
        case AppEvent::Foreground:
            // Runs before the notification so that listeners find the new offlineSum.
            setOffline(false);
            if (isInit) {
                sendAction("GetOffLineTime", true);
                // The network may be back with the player.
                SendResults();
            }
            break;
    }
}

// --- listener tables

void UserInfo::bindAction(const std::string& method, const ListenerOwner& go, Callback act,
                          bool isOnce) {
    if (!act) return;
    (isOnce ? list_once : list).add(method, go, std::move(act));
}

// Lasting listeners hear the outcome first. A one-shot listener they register for the same method
// meanwhile is still called in this round, but one registered during the one-shot delivery is
// erased uncalled.
void UserInfo::sendAction(const std::string& method, bool v) {
    list.deliver(method, v);
    list_once.deliverOnce(method, v);
}

// The names must match those the outcomes are delivered under, or the listener stays silent.
// Registering the same owner twice chains act twice, so it would run twice per answer.
void UserInfo::ListenToRecord(ListenerOwner go, const Callback& act) {
    for (const char* method : {"Init", "GetAllInfo", "GetSignInfo", "GetSignDay", "GetSignAdd",
                               "GetSpinInfo", "GetOffLineInfo", "PostAction", "Login"})
        bindAction(method, go, act, false);
}

// Sends nothing to the server: it notifies at once, and every listener already bound to this name
// is called again, not just act. A one-shot act is therefore used up before this returns.
void UserInfo::GetOffLineTime(ListenerOwner go, Callback act, bool isOnce) {
    bindAction("GetOffLineTime", go, std::move(act), isOnce);
    sendAction("GetOffLineTime", true);
}

}  // namespace xq
