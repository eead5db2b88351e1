#pragma once
// The HTTP/1.1 front of the server on Boost.Beast: a few I/O threads carry every connection and
// run the handlers; a grant's reply is written when the store calls back, so no thread waits
// for a commit. Each request has one deadline for its head and body, the head and the body have
// size limits, an address may hold only so many connections, and an idle keep-alive connection
// is closed after a while. Refusals are JSON error answers.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>  // Boost 1.74 Asio uses std::exchange without including it

namespace xqs {

class Handlers;

struct HttpLimits {
    size_t headerBytes = 16 * 1024;
    size_t bodyBytes = 64 * 1024;
    std::chrono::milliseconds requestDeadline{10000};  // from its first byte to its last
    std::chrono::milliseconds idleTimeout{30000};      // a kept-alive connection between requests
    int connectionsPerAddress = 256;
    int connections = 20000;
    // The front (nginx) whose X-Real-IP names the client: the per-address allowances then count
    // the client, not the front. Empty: the header is never believed.
    std::string trustedProxy;
};

class HttpServer {
public:
    HttpServer(Handlers& handlers, HttpLimits limits, int ioThreads, bool accessLog);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens; returns the port (the chosen one when port is 0) or -1.
    int listen(const std::string& address, int port);
    // Serves until stop(); returns when every I/O thread has ended.
    void run();
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace xqs
