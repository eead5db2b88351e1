#pragma once
// Runs the real xiangqi-server for a test: a child process on a free loopback port with its own
// temporary folder and database, stopped (SIGTERM, then SIGKILL) when the guard goes out of scope.

#include <httplib.h>
#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace xqtest {

class ServerProcess {
public:
    // Starts the server on db with extra flags and waits until it serves.
    ServerProcess(const std::string& db, std::vector<std::string> extraArgs = {},
                  const std::string& logFile = "");
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }
    // SIGTERM and wait; returns the exit status (or -1 when it did not end by itself).
    int stop();
    // SIGKILL, as a crash would.
    void crash();

    httplib::Client client() const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// An answer: HTTP status and the body parsed as JSON (null when it is not JSON).
struct Answer {
    int status = 0;
    nlohmann::json body;
    std::string text;
};

Answer get(httplib::Client& cli, const std::string& path, const httplib::Params& params);
Answer post(httplib::Client& cli, const std::string& path, const httplib::Params& params);

}  // namespace xqtest
