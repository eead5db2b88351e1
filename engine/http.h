// The HTTP request service: GET with a query string and form POST, each with its own id and
// time-out. Transfers run on their own threads; exactly one of success, error or time-out is
// delivered, on the main thread, through the queue the service was given. Values are
// percent-encoded here, so callers pass them raw. A time-out of 0 or less (or not a number)
// means the service's default time-out: a transfer without any would wait for ever.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace xq {

class HttpService {
public:
    using Params = std::vector<std::pair<std::string, std::string>>;
    // Hands a function to the main thread (MainQueue::post).
    using Post = std::function<void(std::function<void()>)>;

    struct Callbacks {
        std::function<void(const std::string& body)> success;  // HTTP 2xx
        std::function<void(const std::string& why)> error;     // no answer, or not 2xx
        std::function<void()> timeout;
    };

    static constexpr double kDefaultTimeoutSeconds = 10;

    explicit HttpService(Post post, double defaultTimeoutSeconds = kDefaultTimeoutSeconds);
    // Stops waiting for every transfer; nothing is delivered after destruction.
    ~HttpService();
    HttpService(const HttpService&) = delete;
    HttpService& operator=(const HttpService&) = delete;

    // headers: extra request header lines, name and value.
    uint64_t get(const std::string& url, const Params& query, double timeoutSeconds, Callbacks cb,
                 const Params& headers = {});
    uint64_t postForm(const std::string& url, const Params& form, double timeoutSeconds,
                      Callbacks cb, const Params& headers = {});

    // "a=1&b=x%20y": keys and values percent-encoded (RFC 3986 unreserved characters kept).
    static std::string encode(const Params& params);
    static std::string percentEncode(const std::string& s);

    // Transfers started and not yet finished.
    int pending() const { return pending_.load(); }
    // The most transfer threads this service held at once (finished ones count until joined).
    int peakThreads() const { return peak_.load(); }

private:
    uint64_t start(std::string url, std::string body, bool isPost, double timeoutSeconds,
                   Callbacks cb, const Params& headers);

    Post post_;
    double defaultTimeout_;
    std::shared_ptr<std::atomic<bool>> alive_;
    std::atomic<uint64_t> nextId_{1};
    std::atomic<int> pending_{0};
    std::atomic<int> peak_{0};
    std::mutex mutex_;
    struct Transfer {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Transfer> transfers_;
};

}  // namespace xq
