/*
 * Runs each HTTP request on a worker thread of its own and hands the result to the queue function
 * given at construction. Both request kinds encode their parameters and go through start(), whose
 * worker performs the transfer, sorts the result into an Outcome and posts one closure that picks
 * the callback. The shared alive_ flag ties it together: the destructor clears it, which aborts
 * running transfers and silences closures already queued. mutex_ guards only the list of threads,
 * which start() also prunes.
 */
#include "engine/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace xq {

namespace {

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

// Called by curl for each piece of the body; out is the worker's answer string. Returning any
// other count than the bytes received would make curl fail the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// Aborts a transfer once its service is gone, so destruction never waits out a time-out.
int progress(void* alive, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(alive)->load() ? 0 : 1;
}

enum class Outcome { SUCCESS, ERROR, TIMEOUT };

}  // namespace

HttpService::HttpService(Post post, double defaultTimeoutSeconds)
    : post_(std::move(post)),
      defaultTimeout_(defaultTimeoutSeconds > 0 ? defaultTimeoutSeconds : kDefaultTimeoutSeconds),
      alive_(std::make_shared<std::atomic<bool>>(true)) {
    // Set up once, before the first service can start a transfer, and torn down at program exit.
    static CurlGlobal global;
}

HttpService::~HttpService() {
    // Must come before the joins: progress() then makes curl abort, and a worker that is just
    // finishing skips its post. The joins also keep post_ and pending_ valid until the last worker
    // has left.
    alive_->store(false);
    std::lock_guard<std::mutex> lock(mutex_);
    for (Transfer& t : transfers_)
        if (t.thread.joinable()) t.thread.join();
}

std::string HttpService::percentEncode(const std::string& s) {
    static const char* HEX = "0123456789ABCDEF";
    std::string out;
    // unsigned char keeps bytes above 127 positive, as isalnum and the HEX index need. A slash,
    // 0x2F, gives HEX[2] and HEX[15]: "%2F".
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
    // An address that already has a query is extended: "page?a=1" with b=2 becomes "page?a=1&b=2".
    if (!query.empty()) full += (url.find('?') == std::string::npos ? "?" : "&") + encode(query);
    return start(full, "", false, timeoutSeconds, std::move(cb), headers);
}

uint64_t HttpService::postForm(const std::string& url, const Params& form, double timeoutSeconds,
                               Callbacks cb, const Params& headers) {
    return start(url, encode(form), true, timeoutSeconds, std::move(cb), headers);
}

uint64_t HttpService::start(std::string url, std::string body, bool isPost, double timeoutSeconds,
                            Callbacks cb, const Params& headers) {
    std::vector<std::string> lines;
    for (const auto& [name, value] : headers) {
        // A line break would start another header.
        if ((name + value).find_first_of("\r\n") == std::string::npos)
            lines.push_back(name + ": " + value);
    }
    const uint64_t id = nextId_++;
    // curl reads 0 ms as "no time-out"; a sub-millisecond one would round to that too.
    if (!(timeoutSeconds > 0) || !std::isfinite(timeoutSeconds)) timeoutSeconds = defaultTimeout_;
    // 2.5 s gives 2500 ms; 0.0004 s rounds to 0 and is lifted to 1.
    const long timeoutMs = std::max(1L, std::lround(timeoutSeconds * 1000));
    // Counted before the thread exists, so the worker's decrement cannot come first.
    ++pending_;
    auto alive = alive_;
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([this, alive, done, url = std::move(url), body = std::move(body), isPost,
                        timeoutMs, cb = std::move(cb), lines = std::move(lines)]() mutable {
        std::string answer;
        std::string why;
        Outcome outcome = Outcome::ERROR;
        if (CURL* curl = curl_easy_init()) {
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
            // Progress calls are off by default in curl; without this line progress() would not
            // run and could not abort anything.
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, alive.get());
            if (isPost) {
                curl_easy_setopt(curl, CURLOPT_POST, 1L);
                // curl keeps the pointer without copying, so body has to live, as it does in the
                // lambda, until the transfer is over.
                curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
            }
            curl_slist* headerList = nullptr;
            for (const std::string& line : lines)
                headerList = curl_slist_append(headerList, line.c_str());
            if (headerList) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
            CURLcode rc = curl_easy_perform(curl);
            // The list has to outlive the transfer; freeing a null list does nothing.
            curl_slist_free_all(headerList);
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            if (rc == CURLE_OPERATION_TIMEDOUT) {
                outcome = Outcome::TIMEOUT;
            } else if (rc != CURLE_OK) {
                why = curl_easy_strerror(rc);
            } else if (status < 200 || status > 299) {
                // Redirects are not followed, so a 301 ends here as "HTTP 301".
                why = "HTTP " + std::to_string(status);
            } else {
                outcome = Outcome::SUCCESS;
            }
            curl_easy_cleanup(curl);
        } else {
            why = "cannot start a transfer";
        }
        if (alive->load()) {
            post_([alive, outcome, answer = std::move(answer), why = std::move(why),
                   cb = std::move(cb)] {
                // Checked again because the service may be destroyed between the post and the
                // moment the queue runs this.
                if (!alive->load()) return;
                switch (outcome) {
                    case Outcome::SUCCESS:
                        if (cb.success) cb.success(answer);
                        break;
                    case Outcome::ERROR:
                        if (cb.error) cb.error(why);
                        break;
                    case Outcome::TIMEOUT:
                        if (cb.timeout) cb.timeout();
                        break;
                }
            });
        }
        --pending_;
        // Set last, so the join in the reaping below waits only for a thread that is about to end.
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
    return id;
}

}  // namespace xq
