// xiangqi-server: the game server. Parse the flags, open the store, serve until SIGINT/SIGTERM.

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "server/clock.h"
#include "server/handlers.h"
#include "server/http_server.h"
#include "server/identity.h"
#include "server/log.h"
#include "server/options.h"
#include "server/pruner.h"
#include "server/record_cache.h"
#include "server/static_files.h"
#include "server/store/pg_store.h"
#include "server/store/sqlite_store.h"

namespace {

std::optional<std::string> readKey(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    std::string key = s.str();
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
    if (key.empty()) return std::nullopt;
    return key;
}

// The cores this process may run on (a container or taskset may allow fewer than the machine has).
int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// Connections in all: what the limit of open files leaves once the server's own descriptors
// (database files and connections, the log, the listener) are counted, so that accept() runs
// out of connections before it runs out of descriptors.
int connectionCap(int wanted, int ioThreads, int dbConnections) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
    // A SQLite connection holds three files (database, log, shared memory); reads take one per
    // I/O thread, and the writer, checkpointer, pruner and sync thread their own.
    int64_t own = 32 + 3 * (ioThreads + 8) + dbConnections;
    int64_t left = static_cast<int64_t>(limit.rlim_cur) - own;
    return static_cast<int>(std::clamp<int64_t>(left, 1, wanted));
}

int audit(xqs::Store* store, const std::string& db) {
    xqs::AuditReport r = store ? store->audit() : xqs::SqliteStore::auditFile(db);
    for (const std::string& line : r.problems) std::cout << line << "\n";
    std::cout << "audit: " << r.players << " players, " << r.rows << " ledger rows, "
              << (r.problems.empty()
                      ? std::string("every balance equals its ledger")
                      : std::to_string(r.problems.size()) + " balances differ from their ledger")
              << "\n";
    return r.problems.empty() ? 0 : 3;
}

int run(const xqs::Options& opt) {
    // Signals go to a thread of their own, so the other threads never see them:
    // blocked before any thread starts, as threads inherit the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    std::string db = opt.db;
    if (db.empty()) {
        std::string dir = xqs::defaultDataDir();
        std::filesystem::create_directories(dir);
        db = dir + "/server.sqlite";
    }
    std::optional<std::string> key;
    if (!opt.loginKeyFile.empty()) {
        key = readKey(opt.loginKeyFile);
        if (!key) {
            std::cerr << "xiangqi-server: cannot read the login key file\n";
            return 2;
        }
    }

    // A PostgreSQL address may carry a password: only its host and database are ever shown.
    bool postgres = xqs::isPostgresUrl(db);
    const std::string shown = postgres ? xqs::describePostgresUrl(db) : db;
    // A SQLite file is audited and copied read-only, beside the servers that use it.
    if (!postgres && (opt.audit || !opt.backup.empty())) {
        try {
            if (opt.audit) return audit(nullptr, db);
            xqs::SqliteStore::backup(db, opt.backup);
            std::cout << "backup: " << db << " copied into " << opt.backup << "\n";
            return 0;
        } catch (const xqs::StoreError& e) {
            std::cerr << "xiangqi-server: " << shown << ": " << e.what() << "\n";
            return 1;
        }
    }
    if (!opt.backup.empty()) {
        std::cerr << "xiangqi-server: --backup copies a SQLite file; back a PostgreSQL database "
                     "up with pg_dump\n";
        return 2;
    }
    std::unique_ptr<xqs::Store> opened;
    try {
        if (postgres) {
            opened = std::make_unique<xqs::PgStore>(db, opt.dbConnections);
        } else {
            opened = std::make_unique<xqs::SqliteStore>(db);
        }
    } catch (const xqs::StoreError& e) {
        std::cerr << "xiangqi-server: cannot use the database " << shown << ": " << e.what()
                  << "\n";
        return 1;
    }
    xqs::Store& store = *opened;
    if (opt.audit) return audit(&store, db);
    xqs::Clock clock(opt.dayOffsetHours, opt.clockOffsetSeconds);
    xqs::IdentityProvider identity(key);
    xqs::RateLimiter strangers(opt.registerBurst, opt.registerPerMinute);
    constexpr int64_t DAY = 86400;
    xqs::RetentionPolicy retention{.answerSeconds = opt.answerRetentionDays * DAY,
                                   .eventSeconds = opt.eventRetentionDays * DAY,
                                   .sessionIdleSeconds = opt.sessionIdleDays * DAY};
    xqs::Pruner pruner(store, clock, retention);
    // Reads keep their answers while this process is the only server of its database: a
    // SQLite file's servers find each other through a lock file beside it; the processes of a
    // PostgreSQL database may be anywhere, so there every read goes to the store.
    std::unique_ptr<xqs::SoleServer> sole;
    std::unique_ptr<xqs::RecordCache> cache;
    if (!postgres) {
        sole = std::make_unique<xqs::SoleServer>(db + "-servers");
        if (sole->alone()) {
            cache = std::make_unique<xqs::RecordCache>([s = sole.get()] { return s->alone(); });
        }
    }
    xqs::HandlerSettings settings{.sessionIdleSeconds = retention.sessionIdleSeconds,
                                  .reportBurst = static_cast<double>(opt.reportBurst),
                                  .reportPerMinute = static_cast<double>(opt.reportPerMinute),
                                  .caps = opt.caps};
    xqs::Handlers handlers(store, clock, identity, strangers, cache.get(), settings);
    std::optional<xqs::StaticFiles> web;
    if (!opt.webDir.empty()) {
        try {
            web.emplace(opt.webDir);
        } catch (const std::exception& e) {
            std::cerr << "xiangqi-server: " << e.what() << "\n";
            return 2;
        }
        handlers.serveWebFiles(&*web);
    }

    xqs::HttpLimits limits;
    limits.connectionsPerAddress = opt.connectionsPerAddress;
    limits.requestDeadline = std::chrono::milliseconds(opt.requestDeadlineMs);
    limits.idleTimeout = std::chrono::milliseconds(opt.idleTimeoutMs);
    limits.trustedProxy = opt.trustedProxy;
    // Every request is answered on the I/O threads (grants once the store calls back). Half the
    // cores: the front, the database and the store's writer need the others, and threads
    // beyond the work only wait in epoll (one per core gave fewer reads a second on loopback).
    int ioThreads = opt.ioThreads > 0 ? opt.ioThreads : std::max(1, usableCores() / 2);
    limits.connections = opt.maxConnections > 0 ? opt.maxConnections
                                                : connectionCap(limits.connections, ioThreads,
                                                                postgres ? opt.dbConnections : 0);
    xqs::HttpServer server(handlers, limits, ioThreads, opt.accessLog);

    int port = server.listen(opt.bind, opt.port);
    if (port < 0) {
        std::cerr << "xiangqi-server: cannot listen on " << opt.bind << ":" << opt.port << "\n";
        return 1;
    }

    std::thread waiter([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        server.stop();
    });
    std::printf("listening on %s:%d\n", opt.bind.c_str(), port);
    std::fflush(stdout);
    xqs::logLine("xiangqi-server listening on " + opt.bind + ":" + std::to_string(port) +
                 ", database " + shown);

    server.run();
    waiter.join();
    xqs::logLine("xiangqi-server stopped");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto opt = xqs::parseOptions(argc, argv, error);
    if (!opt) {
        std::cerr << "xiangqi-server: " << error << "\n" << xqs::USAGE;
        return 2;
    }
    if (opt->help) {
        std::cout << xqs::USAGE;
        return 0;
    }
    try {
        return run(*opt);
    } catch (const std::exception& e) {
        std::cerr << "xiangqi-server: " << e.what() << "\n";
        return 1;
    }
}
