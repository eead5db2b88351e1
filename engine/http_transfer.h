// One HTTP transfer, the part of the request service that differs by platform: libcurl on the
// desktop, the browser's fetch in a web build. It runs on the service's transfer thread and
// returns when the answer, an error or the time-out has come.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace xq {

struct HttpTransfer {
    std::string url;
    std::string body;  // the form, for a POST
    bool isPost = false;
    long timeoutMs = 0;  // more than 0
    std::vector<std::pair<std::string, std::string>> headers;
};

struct HttpOutcome {
    enum class Kind { SUCCESS, ERROR, TIMEOUT } kind = Kind::ERROR;
    std::string answer;  // SUCCESS: the body
    std::string why;     // ERROR: what went wrong
};

// Once per process, before the first transfer; from the main thread.
void initHttpTransfers();

// alive turns false when the service goes away: a transfer may stop early then.
HttpOutcome performTransfer(const HttpTransfer& transfer, const std::atomic<bool>& alive);

}  // namespace xq
