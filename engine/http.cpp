/*
 * Runs each GET or form POST on a thread of its own and hands the outcome back through the post
 * function. get() and postForm() build the URL or body and meet in start(), which moves the
 * request and callbacks into the worker. The worker blocks in performTransfer(), then posts a
 * closure that picks the callback matching the outcome. The shared alive_ flag ties these
 * together: the destructor clears it, a running transfer may stop on it, and a closure still
 * queued by then delivers nothing.
 */
#include "engine/http.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/http_transfer.h"

namespace xq {

HttpService::HttpService(Post post, double defaultTimeoutSeconds)
    : post_(std::move(post)),
      defaultTimeout_(defaultTimeoutSeconds > 0 ? defaultTimeoutSeconds : kDefaultTimeoutSeconds),
      alive_(std::make_shared<std::atomic<bool>>(true)) {
    initHttpTransfers();
}

HttpService::~HttpService() {
    // Cleared before the joins so that running transfers can stop early. Workers use this object's
    // members, so each thread must end before those are destroyed.
    alive_->store(false);
    std::lock_guard<std::mutex> lock(mutex_);
    for (Transfer& t : transfers_)
        if (t.thread.joinable()) t.thread.join();
}

std::string HttpService::percentEncode(const std::string& s) {
    static const char* HEX = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would break isalnum() and the HEX index. Text is encoded
    // byte by byte: the UTF-8 pair C3 A9 becomes %C3%A9.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

std::string HttpService::encode(const Params& params) {
    std::string out;
    for (const auto& [k, v] : params) {
        if (!out.empty()) out += '&';
        out += percentEncode(k) + "=" + percentEncode(v);
    }
    return out;
}

uint64_t HttpService::get(const std::string& url, const Params& query, double timeoutSeconds,
                          Callbacks cb, const Params& headers) {
    std::string full = url;
    // A URL that already has a query is extended: "p?a=1" with b=2 gives "p?a=1&b=2".
    if (!query.empty()) full += (url.find('?') == std::string::npos ? "?" : "&") + encode(query);
    return start(full, "", false, timeoutSeconds, std::move(cb), headers);
}

uint64_t HttpService::postForm(const std::string& url, const Params& form, double timeoutSeconds,
                               Callbacks cb, const Params& headers) {
    return start(url, encode(form), true, timeoutSeconds, std::move(cb), headers);
}

uint64_t HttpService::start(std::string url, std::string body, bool isPost, double timeoutSeconds,
                            Callbacks cb, const Params& headers) {
    HttpTransfer transfer{std::move(url), std::move(body), isPost, 0, {}};
    for (const auto& [name, value] : headers) {
        // A line break would start another header.
        if ((name + value).find_first_of("\r\n") == std::string::npos)
            transfer.headers.emplace_back(name, value);
    }
    const uint64_t id = nextId_++;
    // curl reads 0 ms as "no time-out"; a sub-millisecond one would round to that too.
    if (!(timeoutSeconds > 0) || !std::isfinite(timeoutSeconds)) timeoutSeconds = defaultTimeout_;
    // 2.5 s gives 2500; 0.0004 s rounds to 0 and is raised to 1.
    transfer.timeoutMs = std::max(1L, std::lround(timeoutSeconds * 1000));
    ++pending_;
    auto alive = alive_;
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker(
        [this, alive, done, transfer = std::move(transfer), cb = std::move(cb)]() mutable {
            HttpOutcome outcome = performTransfer(transfer, *alive);
            if (alive->load()) {
                post_([alive, outcome = std::move(outcome), cb = std::move(cb)] {
                    // Checked again because the service may go between the posting and the
                    // running. The closure shares ownership of the flag and never touches the
                    // service itself.
                    if (!alive->load()) return;
                    switch (outcome.kind) {
                        case HttpOutcome::Kind::SUCCESS:
                            if (cb.success) cb.success(outcome.answer);
                            break;
                        case HttpOutcome::Kind::ERROR:
                            if (cb.error) cb.error(outcome.why);
                            break;
                        case HttpOutcome::Kind::TIMEOUT:
                            if (cb.timeout) cb.timeout();
                            break;
                    }
                });
            }
            --pending_;
            // Set last, so a reaper that sees it joins a thread with no work left.
            done->store(true);
        });
    std::lock_guard<std::mutex> lock(mutex_);
    // Reap the transfers that have finished, so a long session does not pile up threads.
    std::erase_if(transfers_, [](Transfer& t) {
        if (!t.done->load()) return false;
        t.thread.join();
        return true;
    });
    transfers_.push_back({std::move(worker), std::move(done)});
    peak_ = std::max(peak_.load(), static_cast<int>(transfers_.size()));
    return id;
}

}  // namespace xq
