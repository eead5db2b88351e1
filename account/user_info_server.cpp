// UserInfo: the game-server protocol. Every request has a 3 s time-out and is resent only by
// Retry or the start-up registration; parameter names and order are those the server expects.
// Values go out raw to the HTTP service, which percent-encodes them.
#include <random>
#include <sstream>
#include <utility>

#include "account/user_info.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace xq {

namespace {

// The event report is fire-and-forget; it only needs an upper bound.
constexpr double REPORT_TIMEOUT_SECONDS = 10;
const std::string APPLE_NICKNAME = "苹果用户";

}  // namespace

std::string UserInfo::describe(const std::string& body) {
    std::string head;
    for (char c : body.substr(0, 24)) head += (c >= 0x20 && c < 0x7f) ? c : '?';
    return "something that is not an accepted record (" + std::to_string(body.size()) +
           " bytes: \"" + head + "\")";
}

HttpService& UserInfo::http() {
    // The service is made on first use; until then pendingRequests answers 0. Its callbacks are
    // posted to the main queue, which is why they may touch the record and the listener tables
    // without locks.
    if (!http_) {
        MainQueue* queue = &engine()->mainQueue();
        http_ = std::make_unique<HttpService>(
            [queue](std::function<void()> fn) { queue->post(std::move(fn)); });
    }
    return *http_;
}

std::string UserInfo::url(const std::string& path) const {
    std::string base = config_.serverUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + path;
}

UserInfo::Params UserInfo::common(Params extra) const {
    Params form = {{"uid", entity.user.unionid}};
    form.insert(form.end(), extra.begin(), extra.end());
    form.insert(form.end(), {{"from", values().FROM}, {"version", values().VERSION}});
    return form;
}

std::string UserInfo::newRequestId() const {
    std::random_device seed;
    std::string id;
    static const char* hex = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        // Eight draws give four hex digits each, from their low 16 bits: 32 characters, or 128
        // random bits.
        unsigned v = seed();
        for (int k = 0; k < 4; ++k) id.push_back(hex[(v >> (k * 4)) & 15]);
    }
    return id;
}

std::string UserInfo::deviceProof() {
    std::string proof = store().getString(ConstantValue::DEVICE_PROOF, "");
    if (proof.empty()) {
        proof = newRequestId() + newRequestId();
        store().setString(ConstantValue::DEVICE_PROOF, proof);
    }
    return proof;
}

UserInfo::Params UserInfo::headers(const std::string& requestId, const std::string& token) {
    Params h = {{"X-Request-Id", requestId}};
    // A token passed in wins over the stored one. Headers are built at each sending, so a retried
    // request that carried no token of its own goes out with the token stored by then. With
    // neither, the Authorization header is left out.
    std::string t = token.empty() ? store().getString(ConstantValue::USER_TOKEN, "") : token;
    if (!t.empty()) h.emplace_back("Authorization", "Bearer " + t);
    return h;
}

void UserInfo::keepToken(const std::string& body) {
    // An answer without a well-formed token leaves the stored one in place.
    if (auto token = readSessionToken(body)) store().setString(ConstantValue::USER_TOKEN, *token);
}

void UserInfo::request(const std::string& method, bool isPost, const std::string& path,
                       Params params, Apply apply, const std::string& requestId,
                       const std::string& token, Refused refused) {
    auto kept = std::make_shared<Sent>(Sent{isPost, path, std::move(params), std::move(apply),
                                            requestId.empty() ? newRequestId() : requestId, token,
                                            std::move(refused)});
    std::weak_ptr<bool> alive = alive_;
    std::string id = kept->id;
    auto fail = [this, method, alive, kept](const std::string& why) {
        if (!alive.lock()) return;
        if (kept->refused && kept->refused(why)) return;
        offline_ = !refusedByServer(why);
        logWarning("account: " + kept->path + " got no answer (" + why + "); kept for a retry");
        unanswered_[method] = *kept;
        sendAction(method, false);
    };
    Params sentHeaders = headers(id, token);
    if (path == "/chess/regedit" || path == "/oauth_reg")
        sentHeaders.emplace_back("X-Device-Proof", deviceProof());
    HttpService::Callbacks cb;
    const uint64_t resultsBefore = resultAnswers_;
    cb.success = [this, method, alive, id, kept, resultsBefore](const std::string& body) {
        if (!alive.lock()) return;
        if (auto it = unanswered_.find(method); it != unanswered_.end() && it->second.id == id)
            unanswered_.erase(it);
        offline_ = false;
        bool applied = kept->apply(body);
        if (!applied) logWarning("account: " + kept->path + " answered " + describe(body));
        sendAction(method, applied);
        // The server is there: the results it has not heard yet go now.
        if (applied && !results().empty()) {
            sendResult();
        } else if (applied && resultAnswers_ != resultsBefore) {
            // Read before a result that was answered meanwhile, it may not hold that result.
            GetAllInfo(node(), {});
        }
    };
    cb.error = fail;
    cb.timeout = [fail] { fail("time-out"); };
    if (isPost) {
        http().postForm(url(path), kept->params, config_.timeoutSeconds, std::move(cb),
                        std::move(sentHeaders));
    } else {
        http().get(url(path), kept->params, config_.timeoutSeconds, std::move(cb),
                   std::move(sentHeaders));
    }
}

bool UserInfo::Retry(const std::string& method, ListenerOwner go, Callback act, bool isOnce) {
    auto it = unanswered_.find(method);
    if (it == unanswered_.end()) return false;
    // A copy, because its parts are moved out below while the entry must stay in the map until an
    // answer with this id removes it. The listener is bound only now, so a call that returns false
    // leaves none behind.
    Sent s = it->second;
    bindAction(method, go, std::move(act), isOnce);
    request(method, s.isPost, s.path, std::move(s.params), std::move(s.apply), s.id, s.token,
            std::move(s.refused));
    return true;
}

void UserInfo::storeIdentity(const std::string& unionid, const std::string& nickname,
                             const std::string& headimgurl) {
    // A token belongs to one account.
    if (store().getString(ConstantValue::USER_UNIONID, "") != unionid)
        store().setString(ConstantValue::USER_TOKEN, "");
    // The account id is written after the comparison above, which needs the old one. Callers with
    // a fresh token must store it after this method, or a change of account would blank it.
    store().setString(ConstantValue::USER_NICKNAME, nickname);
    store().setString(ConstantValue::USER_HEADIMGURL, headimgurl);
    store().setString(ConstantValue::USER_UNIONID, unionid);
}

void UserInfo::setLocalInfo() {
    // A record without an account id clears the stored identity, and with it the token of an
    // account stored before.
    if (entity.user.unionid.empty()) {
        storeIdentity("", "", "");
    } else {
        storeIdentity(entity.user.unionid, entity.user.nickname, entity.user.headimgurl);
    }
    recoverAds();
}

// --- registration

void UserInfo::Init(ListenerOwner go, Callback act) {
    bindAction("Init", go, std::move(act), true);
    // A temporary id once per install.
    if (store().getString(ConstantValue::USER_TEMPID, "").empty())
        store().setString(ConstantValue::USER_TEMPID, makeTimeId());

    if (config_.platform == Platform::IOS) {
        // iPhone: the account is the one stored; nothing is sent.
        std::string unionid = store().getString(ConstantValue::USER_UNIONID, "");
        if (unionid.empty()) {
            storeIdentity("", "", "");
        } else {
            entity.user.unionid = unionid;
            entity.user.nickname = store().getString(ConstantValue::USER_NICKNAME, APPLE_NICKNAME);
            entity.user.headimgurl =
                store().getString(ConstantValue::USER_HEADIMGURL, config_.defaultAvatar);
        }
        sendAction("Init", true);
    } else {
        // Register by the stored account id, else the advertising id, else a time id. An
        // empty advertising id would register no one: it counts as none.
        std::string id = store().getString(ConstantValue::USER_UNIONID, "");
        if (id.empty()) id = values().OAID;
        if (id.empty() || id == "none") id = makeTimeId();
        registerDevice(id, true);
    }
    // Offline earnings count from here in either case.
    setOffline(false);
    isInit = true;
}

void UserInfo::registerDevice(const std::string& id, bool mayRenew) {
    // The pending amount stays owed until the server has taken it. Once sent, it goes again
    // with the same request id and amount until answered, so that it is never taken twice;
    // what was added meanwhile waits for the next start.
    Params form = {{"uid", id}, {"from", values().FROM}, {"version", values().VERSION}};
    std::string requestId;
    int owed = 0;
    std::istringstream sent(store().getString(ConstantValue::TEMP_DOU1_SENT, ""));
    if (!(sent >> requestId >> owed) || owed == 0) {
        requestId.clear();
        owed = GetDou("dou1", false);
        if (owed != 0) {
            requestId = newRequestId();
            store().setString(ConstantValue::TEMP_DOU1_SENT,
                              requestId + " " + std::to_string(owed));
        }
    }
    if (owed != 0) {
        form.emplace_back("tempDouNum", std::to_string(owed));
        form.emplace_back("tempDouType", "dou1");
    }
    // A uid the server knows and this device holds no token for: the store that held it was
    // lost (a damaged file moved aside). The account cannot be proven, so rather than stay at
    // the door the device registers a new one, once; the refusal took nothing.
    Refused refused;
    bool proven = store().getString(ConstantValue::USER_UNIONID, "") == id &&
                  !store().getString(ConstantValue::USER_TOKEN, "").empty();
    if (mayRenew && !proven) {
        refused = [this, id](const std::string& why) {
            if (why != "HTTP 401") return false;
            logWarning("account: the server knows " + id +
                       " and this device holds no token for it; registering a new account");
            store().setString(ConstantValue::TEMP_DOU1_SENT, "");
            registerDevice(makeTimeId(), false);
            return true;
        };
    }
    request(
        "Init", true, "/chess/regedit", std::move(form),
        [this, id, owed](const std::string& b) {
            auto record = readUserEntity(b);
            if (!record || record->result != "ok") return false;
            entity = std::move(*record);
            storeIdentity(id, entity.user.nickname, entity.user.headimgurl);
            keepToken(b);
            if (owed != 0) {
                SaveDou(-owed, "dou1", false);
                store().setString(ConstantValue::TEMP_DOU1_SENT, "");
            }
            return true;
        },
        requestId, "", std::move(refused));
}

// --- record refreshes and grants

void UserInfo::recordRequest(const std::string& method, const std::string& path, Params params,
                             bool post, std::function<void()> after) {
    // The shared way of the calls that bring back a full record. Listeners hear true only after
    // the record, the stored identity, the token and the after step are all in place.
    request(method, post, path, std::move(params),
            [this, after = std::move(after)](const std::string& b) {
                auto record = readUserEntity(b);
                if (!record || record->result != "ok") return false;
                // The whole record is replaced, so a field the answer leaves out falls back to its
                // default instead of keeping its earlier value.
                entity = std::move(*record);
                // Before keepToken, for the same reason as in the registration: storing another
                // account's identity blanks the token.
                setLocalInfo();
                keepToken(b);
                if (after) after();
                return true;
            });
}

void UserInfo::GetAllInfo(ListenerOwner go, Callback act) {
    // Bound as a lasting listener: it also hears later deliveries of this method while its owner
    // lives, and a second call with the same owner adds a second callback.
    bindAction("GetAllInfo", go, std::move(act), false);
    if (config_.platform == Platform::IOS) {
        // The iOS answer only brings the sign-in calendar.
        request("GetAllInfo", false, "/app/userinfo", common(), [this](const std::string& b) {
            auto record = readUserEntity(b);
            if (!record || record->result != "ok") return false;
            entity.sign = std::move(record->sign);
            return true;
        });
        return;
    }
    recordRequest("GetAllInfo", "/chess/userinfo", common());
}

void UserInfo::GetSignInfo(ListenerOwner go, Callback act, bool isOnce) {
    bindAction("GetSignInfo", go, std::move(act), isOnce);
    recordRequest("GetSignInfo", "/chess/signinfo", common());
}

void UserInfo::GetSignDay(ListenerOwner go, Callback act, const std::string& isVideo, bool isOnce) {
    bindAction("GetSignDay", go, std::move(act), isOnce);
    recordRequest("GetSignDay", "/chess/signday", common({{"video", isVideo}}));
}

void UserInfo::GetSignAdd(ListenerOwner go, Callback act, const std::string& add, bool isOnce) {
    bindAction("GetSignAdd", go, std::move(act), isOnce);
    recordRequest("GetSignAdd", "/chess/signadd", common({{"add", add}}));
}

void UserInfo::GetSpinInfo(ListenerOwner go, Callback act, const std::string& isPrize,
                           const std::string& video, bool isOnce) {
    bindAction("GetSpinInfo", go, std::move(act), isOnce);
    recordRequest("GetSpinInfo", "/chess/spininfo", common({{"video", video}, {"prize", isPrize}}));
}

void UserInfo::GetOffLineInfo(ListenerOwner go, Callback act, const std::string& num,
                              const std::string& video, bool isOnce) {
    bindAction("GetOffLineInfo", go, std::move(act), isOnce);
    recordRequest("GetOffLineInfo", "/chess/offlineinfo", common({{"num", num}, {"video", video}}),
                  false, [this] {
                      setOffline(true);
                      // The offline count is spent: the screens that show it hear so.
                      sendAction("GetOffLineTime", true);
                  });
}

std::string UserInfo::PostAction(ListenerOwner go, Callback act, const std::string& type,
                                 const std::string& video, const std::string& level, bool isOnce,
                                 const std::string& json) {
    // This one carries its own fields after the common ones.
    Params form = common();
    form.insert(form.end(), {{"type", type}, {"video", video}, {"level", level}, {"json", json}});
    if (IsResult(type)) return keepResult(go, std::move(act), isOnce, std::move(form));
    bindAction("PostAction", go, std::move(act), isOnce);
    recordRequest("PostAction", "/chess/useraction", std::move(form), true);
    return "";
}

// --- account removal

void UserInfo::GetOut(ListenerOwner go, Callback act, bool isOnce) {
    bindAction("GetOut", go, std::move(act), isOnce);
    request("GetOut", false, "/chess/userout", common(), [this](const std::string& b) {
        auto record = readUserEntity(b);
        if (!record || record->result != "ok") return false;
        KeyValueStore& s = store();
        storeIdentity("", "", "");
        s.setString(ConstantValue::USER_SEX, "none");
        s.setInt(ConstantValue::APP_PRIVACY, 0);
        s.setInt(ConstantValue::APP_BG, 1);
        s.setInt(ConstantValue::APP_EFFECT, 1);
        s.setString(ConstantValue::OFFLINE_DATE, "");
        s.setString(ConstantValue::OFFLINE_SECONDS, "0");
        s.setString(ConstantValue::TEMP_DOU1, "0");
        s.setString(ConstantValue::TEMP_DOU1_SENT, "");
        // The results of a removed account have no one to go to.
        results().clear();
        for (const std::string* tool : {&ConstantValue::GAME_RETRY, &ConstantValue::GAME_HINT,
                                        &ConstantValue::GAME_RESTART}) {
            s.setInt(*tool + "0", 0);
            s.setInt(*tool + "1", 0);
        }
        return true;
    });
}

// --- event report

void UserInfo::ReportEvent(const std::string& event_name, const std::string& event_paras,
                           const std::string& event_paras2) {
    // Phones only, and only with the host's device id.
    if (config_.platform != Platform::ANDROID && config_.platform != Platform::IOS) return;
    auto tempid = host_->GetOspreyUID();
    if (!tempid || tempid->empty()) return;
    // The server takes reports from its players only: without a session there is no one to
    // report for.
    std::string token = store().getString(ConstantValue::USER_TOKEN, "");
    if (token.empty()) return;
    // The answer, and any failure, are of no interest.
    http().postForm(url("/app/userreport"),
                    {{"tempid", *tempid},
                     {"event_name", event_name},
                     {"event_paras", event_paras},
                     {"event_paras2", event_paras2},
                     {"from", values().FROM},
                     {"version", values().VERSION}},
                    REPORT_TIMEOUT_SECONDS, {}, {{"Authorization", "Bearer " + token}});
}

// --- login

void UserInfo::Login(ListenerOwner go, Callback act) {
    bindAction("Login", go, std::move(act), false);
    switch (config_.platform) {
        case Platform::ANDROID: {
            // Android: the host's login code, traded with the server for the account.
            std::weak_ptr<bool> alive = alive_;
            host_->Login(values().WXID, [this, alive](std::string code) {
                if (!alive.lock()) return;
                if (code.empty()) {
                    sendAction("Login", false);
                    return;
                }
                Params query = {{"code", code}, {"from", values().FROM}};
                std::weak_ptr<bool> still = alive_;
                HttpService::Callbacks cb;
                auto fail = [this, still] {
                    if (still.lock()) sendAction("Login", false);
                };
                cb.success = [this, still](const std::string& b) {
                    if (!still.lock()) return;
                    auto answer = readLoginAnswer(b);
                    // An answer without an account id cannot be registered.
                    if (!answer || answer->result != "ok" || !answer->unionid ||
                        answer->unionid->empty()) {
                        sendAction("Login", false);
                        return;
                    }
                    loginToken_ = readSessionToken(b).value_or("");
                    registerLogin(*answer->unionid, *answer->nickname, *answer->headimgurl);
                };
                cb.error = [fail](const std::string&) { fail(); };
                cb.timeout = fail;
                http().get(url("/seesionkey_xcx"), query, config_.timeoutSeconds, std::move(cb));
            });
            break;
        }
        case Platform::IOS: {
            // iPhone: the host's user id is the account.
            auto uid = host_->GetUID();
            if (!uid || uid->empty()) {
                sendAction("Login", false);
                return;
            }
            registerLogin(*uid, APPLE_NICKNAME, config_.defaultAvatar);
            break;
        }
        case Platform::EDITOR:
            // Editor: the development account, no request.
            storeIdentity(config_.devUnionid, config_.devNickname, config_.defaultAvatar);
            entity.user.unionid = config_.devUnionid;
            entity.user.nickname = config_.devNickname;
            entity.user.headimgurl = config_.defaultAvatar;
            sendAction("Login", true);
            break;
    }
}

void UserInfo::registerLogin(const std::string& unionid, const std::string& nickname,
                             const std::string& headimgurl) {
    Params form = {
        {"unionid", unionid},    {"nickname", nickname},        {"headimgurl", headimgurl},
        {"from", values().FROM}, {"channel", values().CHANNEL}, {"version", values().VERSION},
        {"imei", "none"},        {"oaid", values().OAID}};
    // The stored token only speaks for the stored account.
    std::string token = loginToken_;
    loginToken_.clear();
    if (token.empty() && store().getString(ConstantValue::USER_UNIONID, "") == unionid)
        token = store().getString(ConstantValue::USER_TOKEN, "");
    request(
        "Login", true, "/oauth_reg", std::move(form),
        [this, unionid, nickname, headimgurl, token](const std::string& b) {
            auto answer = readLoginAnswer(b);
            if (!answer || answer->result != "ok") return false;
            storeIdentity(unionid, nickname, headimgurl);
            store().setString(ConstantValue::USER_TOKEN, readSessionToken(b).value_or(token));
            entity.user.unionid = unionid;
            entity.user.nickname = nickname;
            entity.user.headimgurl = headimgurl;
            return true;
        },
        "", token);
}

void UserInfo::Logout() {
    // Purely local: no request is sent. Tools, the pending amount and the settings stay in the
    // store, unlike after GetOut.
    storeIdentity("", "", "");
    entity = Entity{};
    recoverAds();
}

}  // namespace xq
