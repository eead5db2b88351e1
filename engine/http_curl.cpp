// The desktop's transfers: libcurl, blocking on the service's transfer thread.
#include <curl/curl.h>

#include "engine/http_transfer.h"

namespace xq {

namespace {

// curl passes the body in pieces, so each is appended. Returning a count other than the one
// received would make curl fail the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// Aborts a transfer once its service is gone, so destruction never waits out a time-out.
int progress(void* alive, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(alive)->load() ? 0 : 1;
}

}  // namespace

void initHttpTransfers() {
    struct CurlGlobal {
        CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
        ~CurlGlobal() { curl_global_cleanup(); }
    };
    // Built on the first call only, however many services are made; the cleanup runs at program
    // exit.
    static CurlGlobal global;
}

HttpOutcome performTransfer(const HttpTransfer& t, const std::atomic<bool>& alive) {
    // The kind starts as ERROR, so the failure paths need only fill in why.
    HttpOutcome out;
    CURL* curl = curl_easy_init();
    if (!curl) {
        out.why = "cannot start a transfer";
        return out;
    }
    curl_easy_setopt(curl, CURLOPT_URL, t.url.c_str());
    // Keeps curl from using signals for time-outs, which do not suit transfers on several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, t.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out.answer);
    // curl calls the progress function only when this is 0.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&alive));
    if (t.isPost) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // curl keeps this pointer without copying the body, so t must stay unchanged until the
        // transfer ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, t.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(t.body.size()));
    }
    curl_slist* headerList = nullptr;
    for (const auto& [name, value] : t.headers)
        headerList = curl_slist_append(headerList, (name + ": " + value).c_str());
    if (headerList) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
    CURLcode rc = curl_easy_perform(curl);
    // curl reads the list during the transfer, so it is freed only now; a null list is fine.
    curl_slist_free_all(headerList);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The transfer's result comes before the status: a 200 whose body then stalls past the limit
    // is a time-out, not a success.
    if (rc == CURLE_OPERATION_TIMEDOUT) {
        out.kind = HttpOutcome::Kind::TIMEOUT;
    } else if (rc != CURLE_OK) {
        out.why = curl_easy_strerror(rc);
    } else if (status < 200 || status > 299) {
        out.why = "HTTP " + std::to_string(status);
    } else {
        out.kind = HttpOutcome::Kind::SUCCESS;
    }
    // An error page or a partial body may have been collected; only a success hands over an
    // answer.
    if (out.kind != HttpOutcome::Kind::SUCCESS) out.answer.clear();
    curl_easy_cleanup(curl);
    return out;
}

}  // namespace xq
