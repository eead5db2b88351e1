// An HTTP peer for tests: a cpp-httplib server on a free loopback port, serving on its own
// thread from construction until destruction.
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/wait.h"

namespace xqtest {

class LoopbackServer {
public:
    // Routes are registered before the server starts listening.
    template <class Routes>
    explicit LoopbackServer(Routes routes) {
        routes(server_);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        WaitUntil([this] { return server_.is_running(); });
    }
    ~LoopbackServer() {
        server_.stop();
        thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace xqtest
