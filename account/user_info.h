// UserInfo: the player account on the long-lived app-state node. It holds the player record
// the server last sent (entity), owns every key of the local store, and is the game's only
// client of the game server. Operations run on the main thread and return at once; server
// answers reach their callers through the listener tables list and list_once, as true (done)
// or false (refused, unreadable, error or time-out — and then nothing has changed).
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "account/app_values.h"
#include "account/constant_value.h"
#include "account/host_port.h"
#include "account/listener_table.h"
#include "account/platform.h"
#include "account/result_queue.h"
#include "account/user_entity.h"
#include "engine/http.h"
#include "engine/node.h"
#include "engine/timers.h"

namespace xq {

class KeyValueStore;
class Settings;

class UserInfo : public Behaviour {
public:
    using Entity = UserEntity;
    using Callback = std::function<void(bool)>;
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // What the account takes from the settings; nothing of it is compiled in.
    struct Config {
        std::string serverUrl;      // base URL, the endpoint paths are appended
        std::string defaultAvatar;  // avatar address of accounts without a picture
        std::string devUnionid;     // the development account of the editor
        std::string devNickname;
        Platform platform = Platform::ANDROID;
        double timeoutSeconds = 3;
    };
    // Keys "server_url", "default_avatar_url", "dev_unionid", "dev_nickname", "platform".
    static Config configFrom(const Settings& settings);

    // host may be null (no host: every host call answers absent); clock defaults to the
    // system clock.
    UserInfo();
    explicit UserInfo(Config config, HostPort* host = nullptr, Clock clock = {});
    ~UserInfo() override;

    Entity entity;
    // Set once the start-up registration has been started.
    bool isInit = false;
    // The account's listener tables: they end with it, so nothing outlives an engine.
    ListenerTable<bool> list, list_once;

    // Restores the configured ad switches after a server answer (the ad controller plugs in).
    void setRecoverAds(std::function<void()> fn) { recoverAds_ = std::move(fn); }
    void setHost(HostPort* host) { host_ = host ? host : &absentHost_; }
    // The app's values this account reads and keeps (its own until the app hands it its).
    void setValues(AppValues* values) { values_ = values ? values : &ownValues_; }
    AppValues& values() const { return *values_; }
    const Config& config() const { return config_; }
    void setServerUrl(std::string url) { config_.serverUrl = std::move(url); }
    // Requests sent and not yet finished (answered, failed or timed out).
    int pendingRequests() const { return http_ ? http_->pending() : 0; }
    int peakRequestThreads() const { return http_ ? http_->peakThreads() : 0; }

    // The most of one tool a pool holds.
    static constexpr int TOOL_MAX = 9;

    // --- local operations
    int GetDou(const std::string& type, bool isClear);
    void SaveDou(int num, const std::string& type, bool isClear);
    int GetGameTool(const std::string& t, int canju);
    void SaveGameTool(const std::string& t, int i, int canju);
    int GetGameType();
    void SaveGameType(int i);
    int GetCanju();
    void SaveCanju(int num);
    std::string GetSex();
    void SetSex(const std::string& sex);
    bool GetFirstPlay();
    void SetFirstPlay();
    bool IsLogin();
    // Erases the whole store and quits the application.
    void Logoff();
    void setOffline(bool isClear);

    // --- server operations
    void Init(ListenerOwner go, Callback act);
    void GetAllInfo(ListenerOwner go, Callback act);
    void GetSignInfo(ListenerOwner go, Callback act, bool isOnce);
    void GetSignDay(ListenerOwner go, Callback act, const std::string& isVideo, bool isOnce);
    void GetSignAdd(ListenerOwner go, Callback act, const std::string& add, bool isOnce);
    void GetSpinInfo(ListenerOwner go, Callback act, const std::string& isPrize,
                     const std::string& video, bool isOnce);
    void GetOffLineInfo(ListenerOwner go, Callback act, const std::string& num,
                        const std::string& video, bool isOnce);
    // A result of play (IsResult) is kept and goes through the result queue, below; it returns
    // the result's request id ("" for any other action).
    std::string PostAction(ListenerOwner go, Callback act, const std::string& type,
                           const std::string& video, const std::string& level, bool isOnce,
                           const std::string& json);
    void GetOut(ListenerOwner go, Callback act, bool isOnce);
    void ReportEvent(const std::string& event_name, const std::string& event_paras,
                     const std::string& event_paras2);
    void Login(ListenerOwner go, Callback act);
    void GetOffLineTime(ListenerOwner go, Callback act, bool isOnce);
    // Registers act as a lasting listener of every operation whose answer may replace the
    // record: a screen that shows the record follows it from there, not by reading it each
    // frame.
    void ListenToRecord(ListenerOwner go, const Callback& act);
    void Logout();
    void setLocalInfo();
    // Sends the last unanswered request of method again, unchanged and under its request id,
    // so that the server applies it at most once; false (and nothing sent) when there is none.
    // Every other call is a new action with a new id, even when identical to an earlier one.
    bool Retry(const std::string& method, ListenerOwner go, Callback act, bool isOnce);

    // --- results of play
    // A won endgame, a match's result and its payout are kept in the local store before they
    // go, and sent one at a time, oldest first, under the request id they were first given,
    // until the server answers: at once, after the start-up registration, on the return to the
    // foreground, after any answer of the server, and at growing intervals while it is away.
    // The callback of a one-shot PostAction hears false each time a send of its result gets no
    // answer (the result stays kept), then the server's answer: true when accepted, false when
    // refused (and the result is dropped). A replayed answer may be old: once the queue is
    // empty, the record is read again and "GetAllInfo" delivered.
    static bool IsResult(const std::string& type);
    size_t pendingResults();
    bool IsResultKept(const std::string& id);
    // Sends the kept results now, without waiting for the next interval.
    void SendResults();
    // The last request that ended got no answer from the server (no transfer, a time-out, a
    // gateway's error): the network or the server is away.
    bool isOffline() const { return offline_; }

    void onAppEvent(AppEvent event) override;

private:
    using Params = HttpService::Params;
    // Decides what an answer text changes; true when it was accepted and applied.
    using Apply = std::function<bool(const std::string& body)>;
    // Takes over a failed request (why: the transfer's error); true when it did, and then no
    // outcome is delivered and nothing is kept for Retry.
    using Refused = std::function<bool(const std::string& why)>;

    void bindAction(const std::string& method, const ListenerOwner& go, Callback act, bool isOnce);
    void sendAction(const std::string& method, bool v);

    KeyValueStore& store();
    HttpService& http();
    std::chrono::system_clock::time_point now() const;
    std::string url(const std::string& path) const;
    std::string makeTimeId() const;
    // The uid, then extra, then the app's from and version: the form every record request sends.
    Params common(Params extra = {}) const;
    // Sends a request whose outcome is delivered under method, with the session token and a
    // request id: a new one, or requestId when the caller resends a request it kept; token,
    // when given, instead of the stored one. One that gets no answer is kept for Retry.
    void request(const std::string& method, bool isPost, const std::string& path, Params params,
                 Apply apply, const std::string& requestId = "", const std::string& token = "",
                 Refused refused = {});
    // The registration of a phone by id, with the pending stake; mayRenew: a refusal of an
    // unproven id registers a new one.
    void registerDevice(const std::string& id, bool mayRenew);
    Params headers(const std::string& requestId, const std::string& token);
    // This install's device proof, made on first use.
    std::string deviceProof();
    std::string newRequestId() const;
    // Keeps the token of an answer for the stored account.
    void keepToken(const std::string& body);
    // The record operations that end in setLocalInfo.
    void recordRequest(const std::string& method, const std::string& path, Params params,
                       bool post = false, std::function<void()> after = {});
    void registerLogin(const std::string& unionid, const std::string& nickname,
                       const std::string& headimgurl);
    void storeIdentity(const std::string& unionid, const std::string& nickname,
                       const std::string& headimgurl);
    void recoverAds() {
        if (recoverAds_) recoverAds_();
    }
    ResultQueue& results();
    std::string keepResult(const ListenerOwner& go, Callback act, bool isOnce, Params form);
    // An answer that was not applied, for the log: its size and its first printable
    // characters (never the whole body, which may carry a session token).
    static std::string describe(const std::string& body);
    // A transfer error that is the server's refusal (a client error), not its absence.
    static bool refusedByServer(const std::string& why);
    // Sends the oldest kept result, unless one is on its way.
    void sendResult();
    void resultAnswered(const std::string& id, const std::string& body);
    void resultFailed(const std::string& id, const std::string& why);
    void retryResultsLater();

    Config config_;
    AbsentHost absentHost_;
    AppValues ownValues_;
    AppValues* values_ = &ownValues_;
    HostPort* host_;
    Clock clock_;
    std::function<void()> recoverAds_;
    std::unique_ptr<HttpService> http_;
    // Per method: the last request that got no answer, as it was sent.
    struct Sent {
        bool isPost = false;
        std::string path;
        Params params;
        Apply apply;
        std::string id, token;
        Refused refused;
    };
    std::map<std::string, Sent> unanswered_;
    std::unique_ptr<ResultQueue> results_;
    // One-shot listeners of kept results, by request id.
    ListenerTable<bool> resultListeners_;
    // Sends of each kept result in this run: only the answer to a first send is surely new.
    std::map<std::string, int> resultSends_;
    bool resultInFlight_ = false, readAfterResults_ = false, offline_ = false;
    uint64_t resultAnswers_ = 0;  // results answered so far in this run
    double resultRetrySeconds_ = 0;
    TimerHandle resultRetry_;
    std::string loginToken_;  // from the login answer, for the registration that follows
    // Answers that arrive after this account is gone are not applied.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace xq
