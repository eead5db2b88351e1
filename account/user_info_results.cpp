// UserInfo: the results of play, kept in the local store until the server has answered them.
#include "account/user_info.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace xq {

namespace {

// While the server is away a kept result goes again after 5 s, then at twice the last wait,
// at most a minute apart.
constexpr double RESULT_RETRY_FIRST = 5, RESULT_RETRY_MOST = 60;

}  // namespace

bool UserInfo::IsResult(const std::string& type) {
    return type == "canju_win" || type == "daily_win" || type == "match_win" ||
           type == "match_lose" || type == "video_win" || type == "video_lose";
}

bool UserInfo::refusedByServer(const std::string& why) {
    // A gateway's 5xx, a time-out (408) and a rate limit (429) pass: the same request may
    // still be taken later.
    return why.rfind("HTTP 4", 0) == 0 && why != "HTTP 408" && why != "HTTP 429";
}

ResultQueue& UserInfo::results() {
    if (!results_)
        results_ = std::make_unique<ResultQueue>(store(), ConstantValue::RESULTS_PENDING);
    return *results_;
}

size_t UserInfo::pendingResults() {
    return results().size();
}

bool UserInfo::IsResultKept(const std::string& id) {
    return results().contains(id);
}

std::string UserInfo::keepResult(const ListenerOwner& go, Callback act, bool isOnce, Params form) {
    std::string id = newRequestId();
    // Stored before it goes: from here on, closing the game loses nothing.
    results().push({id, std::move(form)});
    resultSends_[id] = 0;
    if (isOnce) {
        resultListeners_.add(id, go, std::move(act));
    } else {
        bindAction("PostAction", go, std::move(act), false);
    }
    sendResult();
    return id;
}

void UserInfo::SendResults() {
    resultRetrySeconds_ = 0;
    sendResult();
}

void UserInfo::sendResult() {
    if (resultInFlight_) return;
    const ResultQueue::Entry* next = results().front();
    if (!next) return;
    resultInFlight_ = true;
    resultRetry_.cancel();
    const std::string id = next->id;
    if (auto it = resultSends_.find(id); it != resultSends_.end()) ++it->second;
    std::weak_ptr<bool> alive = alive_;
    HttpService::Callbacks cb;
    cb.success = [this, alive, id](const std::string& body) {
        if (alive.lock()) resultAnswered(id, body);
    };
    cb.error = [this, alive, id](const std::string& why) {
        if (alive.lock()) resultFailed(id, why);
    };
    cb.timeout = [this, alive, id] {
        if (alive.lock()) resultFailed(id, "time-out");
    };
    http().postForm(url("/chess/useraction"), next->form, config_.timeoutSeconds, std::move(cb),
                    headers(id, ""));
}

void UserInfo::resultAnswered(const std::string& id, const std::string& body) {
    auto record = readUserEntity(body);
    // Not the server's record (a page of something in between): as good as no answer.
    if (!record) {
        resultFailed(id, "the answer " + describe(body));
        return;
    }
    resultInFlight_ = false;
    offline_ = false;
    resultRetrySeconds_ = 0;
    ++resultAnswers_;
    const bool accepted = record->result == "ok";
    // Only the answer to the first send of a result made in this run is surely the record as it
    // stands; a repeat may be answered with what the server answered the first time.
    auto sends = resultSends_.find(id);
    const bool fresh = sends != resultSends_.end() && sends->second == 1;
    if (sends != resultSends_.end()) resultSends_.erase(sends);
    results().drop(id);
    if (accepted && fresh) {
        entity = std::move(*record);
        setLocalInfo();
        keepToken(body);
    } else if (accepted) {
        readAfterResults_ = true;
    } else {
        logWarning("account: the server refused a result (" + record->result + "); dropped");
    }
    list.deliver("PostAction", accepted);
    resultListeners_.deliverOnce(id, accepted);
    if (!results().empty()) {
        sendResult();
    } else if (readAfterResults_) {
        readAfterResults_ = false;
        GetAllInfo(node(), {});
    }
}

void UserInfo::resultFailed(const std::string& id, const std::string& why) {
    resultInFlight_ = false;
    if (refusedByServer(why)) {
        // The server will never take this one (a malformed or unauthorised request).
        logWarning("account: the server refused a result (" + why + "); dropped");
        offline_ = false;
        resultSends_.erase(id);
        results().drop(id);
        list.deliver("PostAction", false);
        resultListeners_.deliverOnce(id, false);
        sendResult();
        return;
    }
    offline_ = true;
    logWarning("account: a result got no answer (" + why + "); " +
               std::to_string(results().size()) + " kept for later");
    list.deliver("PostAction", false);
    // Every result waiting behind it waits longer: their callers hear it too.
    std::vector<std::string> waiting;
    for (size_t i = 0; i < results().size(); ++i) waiting.push_back(results().at(i).id);
    for (const std::string& w : waiting) resultListeners_.deliver(w, false);
    retryResultsLater();
}

void UserInfo::retryResultsLater() {
    resultRetrySeconds_ = resultRetrySeconds_ <= 0
                              ? RESULT_RETRY_FIRST
                              : std::min(resultRetrySeconds_ * 2, RESULT_RETRY_MOST);
    resultRetry_.cancel();
    resultRetry_ = engine()->timers().after(node(), resultRetrySeconds_, [this] { sendResult(); });
}

}  // namespace xq
