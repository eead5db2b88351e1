#pragma once
// Runs the real xiangqi-server for a test: a child process on a free loopback port with its own
// temporary folder and database, stopped (SIGTERM, then SIGKILL) when the guard goes out of scope.

#include <httplib.h>
#include <sys/types.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/server/test_database.h"
#include "tests/support/temp_dir.h"

namespace xqtest {

class ServerProcess {
public:
    // Starts the server on db with extra flags and waits until it serves.
    ServerProcess(const std::string& db, std::vector<std::string> extraArgs = {},
                  const std::string& logFile = "");
    // Starts the server on a test's database, its log where the database says.
    explicit ServerProcess(const TestDatabase& db, std::vector<std::string> extraArgs = {})
        : ServerProcess(db.url(), std::move(extraArgs), db.logFile()) {}
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }
    // SIGTERM and wait; returns the exit status (or -1 when it did not end by itself).
    int stop();
    // SIGKILL, as a crash would.
    void crash();
    // SIGSTOP and SIGCONT: a server that takes requests in and does not answer them yet.
    void pause();
    void resume();

    httplib::Client client() const;

private:
    pid_t pid_ = -1;

public:
    pid_t pid() const { return pid_; }

private:
    int port_ = 0;
};

// An answer: HTTP status and the body parsed as JSON (null when it is not JSON).
struct Answer {
    int status = 0;
    nlohmann::json body;
    std::string text;
};

Answer get(httplib::Client& cli, const std::string& path, const httplib::Params& params,
           const httplib::Headers& headers = {});
Answer post(httplib::Client& cli, const std::string& path, const httplib::Params& params,
            const httplib::Headers& headers = {});

// Requests as the game's client sends them: each with the session token the server gave its
// uid ("uid" or "unionid") in an earlier answer, and with a request id when one is given.
class Accounts {
public:
    explicit Accounts(httplib::Client& cli) : cli_(cli) {}
    Answer post(const std::string& path, const httplib::Params& params,
                const std::string& requestId = "");
    Answer get(const std::string& path, const httplib::Params& params,
               const std::string& requestId = "");
    httplib::Headers headers(const httplib::Params& params, const std::string& requestId) const;

    std::map<std::string, std::string> tokens;

private:
    Answer keepToken(const httplib::Params& params, Answer a);
    httplib::Client& cli_;
};

// What `xiangqi-server --audit` said about db: its exit status and its report.
struct Audit {
    int status = -1;
    std::string report;
};
Audit runAudit(const std::string& db);
inline Audit runAudit(const TestDatabase& db) {
    return runAudit(db.url());
}

}  // namespace xqtest
