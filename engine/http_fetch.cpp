// The web build's transfers: the browser's fetch, which lives on the main thread only. The
// transfer thread hands its request to the main thread and waits for the answer, so the
// service's thread model (and its callbacks through the main queue) is the desktop's; the
// main thread never waits for a transfer.
#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>
#include <emscripten/threading.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "engine/http_transfer.h"

namespace xq {

namespace {

struct Call {
    const HttpTransfer* transfer = nullptr;
    std::vector<const char*> headers;  // name, value, ..., null: what emscripten_fetch reads
    double started = 0;
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    HttpOutcome outcome;
};

void finished(emscripten_fetch_t* fetch) {
    auto* call = static_cast<Call*>(fetch->userData);
    HttpOutcome out;
    const int status = fetch->status;
    if (status >= 200 && status <= 299) {
        out.kind = HttpOutcome::Kind::SUCCESS;
        out.answer.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    } else if (status == 0 &&
               emscripten_get_now() - call->started >= call->transfer->timeoutMs - 1.0) {
        // The browser tells a time-out from a refused connection only by its handler; both
        // end here, so the clock tells them apart.
        out.kind = HttpOutcome::Kind::TIMEOUT;
    } else {
        out.why = status == 0 ? std::string("no answer from the server")
                              : "HTTP " + std::to_string(status);
    }
    emscripten_fetch_close(fetch);
    std::lock_guard lock(call->mutex);
    call->outcome = std::move(out);
    call->done = true;
    call->answered.notify_all();
}

// On the main thread.
void startFetch(void* p) {
    auto* call = static_cast<Call*>(p);
    const HttpTransfer& t = *call->transfer;
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, t.isPost ? "POST" : "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<uint32_t>(t.timeoutMs);
    attr.requestHeaders = call->headers.data();
    if (t.isPost) {
        attr.requestData = t.body.data();
        attr.requestDataSize = t.body.size();
    }
    attr.userData = call;
    attr.onsuccess = finished;
    attr.onerror = finished;
    call->started = emscripten_get_now();
    emscripten_fetch(&attr, t.url.c_str());
}

}  // namespace

void initHttpTransfers() {}

HttpOutcome performTransfer(const HttpTransfer& t, const std::atomic<bool>&) {
    Call call;
    call.transfer = &t;
    static const char* FORM = "application/x-www-form-urlencoded";
    if (t.isPost) call.headers.insert(call.headers.end(), {"Content-Type", FORM});
    for (const auto& [name, value] : t.headers)
        call.headers.insert(call.headers.end(), {name.c_str(), value.c_str()});
    call.headers.push_back(nullptr);
    emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_VI, startFetch, &call);
    // The browser ends every fetch (the time-out at the latest), so this wait ends too.
    std::unique_lock lock(call.mutex);
    call.answered.wait(lock, [&] { return call.done; });
    return std::move(call.outcome);
}

}  // namespace xq
