/*
 * A child server is spawned with its output on a pipe, its port is read from the first line, and
 * the constructor returns only once /healthz answers 200. From then on pid_ stands for a child not
 * yet reaped, and stop and crash set it back to -1. Requests go through httplib clients and come
 * back as Answer values; Accounts adds the token remembered for the player to each request and
 * stores any new one. runAudit instead runs the binary to its end through a shell and collects its
 * report.
 */
#include "tests/server/server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "tests/support/wait.h"

extern char** environ;

namespace xqtest {

namespace {

// Waits for a child to end within timeout; true when it ended, with its status.
bool waitChild(pid_t pid, std::chrono::milliseconds timeout, int& status) {
    return WaitUntil(
        [&] {
            // With WNOHANG the call returns 0 while the child still runs, which keeps the polling
            // going.
            pid_t r = waitpid(pid, &status, WNOHANG);
            return r == pid || r < 0;
        },
        timeout);
}

}  // namespace

ServerProcess::ServerProcess(const std::string& db, std::vector<std::string> extraArgs,
                             const std::string& logFile) {
    // Port 0 lets the system choose a free port, so servers of parallel tests do not collide; the
    // real number is read back below.
    std::vector<std::string> args = {XQ_SERVER_BIN, "--port", "0", "--bind",
                                     "127.0.0.1",   "--db",   db};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // These pointers lead into the strings of args, so args must not change until the spawn is
    // done. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps both pipe ends out of the server; the copy made on its standard output
    // does not inherit the flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string log = logFile.empty() ? db + ".log" : logFile;
    // Appending keeps the log of an earlier server when a test starts another one on the same
    // database.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or a server that dies early would never show as end of
    // file and the read loop would sit out its timeout.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start " + args[0]);
    }

    // The server prints "listening on HOST:PORT" once its socket is bound.
    std::string line;
    pollfd pfd{out[0], POLLIN, 0};
    // The line may arrive in pieces, so they are joined until a newline. Each wait has its own 60
    // s, and a timeout, an error or end of file leaves the loop for the check below.
    while (line.find('\n') == std::string::npos) {
        if (poll(&pfd, 1, 60000) <= 0) break;
        char buf[256];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    auto colon = line.rfind(':');
    if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos) {
        // The destructor does not run for a constructor that throws, so the child has to be ended
        // here.
        stop();
        throw std::runtime_error("server did not start: \"" + line + "\"");
    }
    port_ = std::atoi(line.c_str() + colon + 1);
    // The line comes before the accept loop runs, and a SIGTERM in between is lost (the stop
    // then waits out its 20 s): serving means answering.
    httplib::Client probe = client();
    if (!WaitUntil([&] {
            auto r = probe.Get("/healthz");
            return r && r->status == 200;
        })) {
        stop();
        throw std::runtime_error("server did not answer /healthz");
    }
}

ServerProcess::~ServerProcess() {
    stop();
}

int ServerProcess::stop() {
    // This makes a second stop harmless, and keeps kill from getting -1, which would signal every
    // process it may reach.
    if (pid_ <= 0) return -1;
    int status = 0;
    // A paused server is resumed first, so that it takes the SIGTERM. Never after it: a server
    // already exiting may be stopped by LeakSanitizer's tracer, whose SIGSTOP a SIGCONT
    // cancels, and then the exit waits for that stop forever.
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    if (!waitChild(pid_, std::chrono::seconds(20), status)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return -1;
    }
    // Once reaped, the number may be given to another process, so it must not be signalled again.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ServerProcess::crash() {
    if (pid_ <= 0) return;
    // SIGKILL also ends a paused process, so no SIGCONT is needed first.
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

void ServerProcess::pause() {
    if (pid_ > 0) kill(pid_, SIGSTOP);
}

void ServerProcess::resume() {
    if (pid_ > 0) kill(pid_, SIGCONT);
}

httplib::Client ServerProcess::client() const {
    httplib::Client cli("127.0.0.1", port_);
    cli.set_connection_timeout(10);
    cli.set_read_timeout(30);
    cli.set_keep_alive(true);
    cli.set_tcp_nodelay(true);
    return cli;
}

namespace {

Answer toAnswer(const httplib::Result& r) {
    Answer a;
    // Without a response the status stays 0, which no HTTP answer has.
    if (!r) return a;
    a.status = r->status;
    a.text = r->body;
    // The false turns off exceptions: text that is not JSON comes back as a discarded value,
    // replaced by null below.
    a.body = nlohmann::json::parse(r->body, nullptr, false);
    if (a.body.is_discarded()) a.body = nullptr;
    return a;
}

}  // namespace

Answer get(httplib::Client& cli, const std::string& path, const httplib::Params& params,
           const httplib::Headers& headers) {
    return toAnswer(cli.Get(path, params, headers));
}

Answer post(httplib::Client& cli, const std::string& path, const httplib::Params& params,
            const httplib::Headers& headers) {
    return toAnswer(cli.Post(path, headers, params));
}

namespace {

// "uid" wins when both are present. Requests with neither share the empty key.
std::string uidOf(const httplib::Params& params) {
    for (const char* key : {"uid", "unionid"}) {
        auto it = params.find(key);
        if (it != params.end()) return it->second;
    }
    return "";
}

}  // namespace

httplib::Headers Accounts::headers(const httplib::Params& params,
                                   const std::string& requestId) const {
    httplib::Headers h;
    auto it = tokens.find(uidOf(params));
    if (it != tokens.end()) h.emplace("Authorization", "Bearer " + it->second);
    if (!requestId.empty()) h.emplace("X-Request-Id", requestId);
    return h;
}

Answer Accounts::keepToken(const httplib::Params& params, Answer a) {
    // The object test comes first because a body may be null or an array. A newer token replaces
    // the older one.
    if (a.body.is_object() && a.body.contains("token") && a.body["token"].is_string())
        tokens[uidOf(params)] = a.body["token"];
    return a;
}

Answer Accounts::post(const std::string& path, const httplib::Params& params,
                      const std::string& requestId) {
    // The headers are built before the request is sent, so a token in this answer serves from the
    // next request on.
    return keepToken(params, xqtest::post(cli_, path, params, headers(params, requestId)));
}

Answer Accounts::get(const std::string& path, const httplib::Params& params,
                     const std::string& requestId) {
    return keepToken(params, xqtest::get(cli_, path, params, headers(params, requestId)));
}

Audit runAudit(const std::string& db) {
    Audit a;
    std::string cmd = std::string("'") + XQ_SERVER_BIN + "' --audit --db '" + db + "' 2>&1";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return a;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) a.report.append(buf, n);
    // The output is read to its end first, since a child blocked on a full pipe would never exit.
    int status = pclose(f);
    a.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return a;
}

}  // namespace xqtest
