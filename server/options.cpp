/*
 * Turns the command line into an Options value in one pass and finds the default data folder from
 * the environment. Flags without a value are handled first; any other argument takes the next one
 * as its value, and numbers go through one range check. A flag that isn't given leaves its field
 * at the default set in Options. The first bad argument ends the pass with a message, which main
 * prints ahead of the usage text.
 */
#include "server/options.h"

#include <cstdlib>
#include <string_view>

#include "server/params.h"

namespace xqs {

// Printed on stdout for --help and on stderr after a parse error. The defaults and limits in it
// are plain text, not taken from Options or HttpLimits, so a changed default has to be changed
// here as well.
const char* const USAGE =
    "usage: xiangqi-server [--port N] [--bind ADDR] [--db PATH] [--day-offset-hours H]\n"
    "                      [--login-key-file PATH] [--io-threads N]\n"
    "                      [--max-connections-per-address N] [--request-deadline-ms N]\n"
    "                      [--idle-timeout-ms N] [--access-log] [--audit]\n"
    "                      [--register-burst N] [--register-per-minute N]\n"
    "                      [--db-connections N] [--trusted-proxy ADDR] [--web DIR]\n"
    "                      [--max-connections N] [--answer-retention-days N]\n"
    "                      [--event-retention-days N] [--session-idle-days N]\n"
    "                      [--report-burst N] [--report-per-minute N] [--backup FILE]\n"
    "                      [--daily-videos N] [--daily-free-spins N] [--daily-free-beans N]\n"
    "  --port N              TCP port (default 8787; 0 picks a free one)\n"
    "  --bind ADDR           address to listen on (default 127.0.0.1)\n"
    "  --db PATH             SQLite database file (default: server.sqlite in the data folder),\n"
    "                        or a PostgreSQL address postgresql://[user@]host[:port]/dbname;\n"
    "                        give its password in PGPASSWORD or a PGPASSFILE, not in the address\n"
    "  --db-connections N    PostgreSQL connections this process opens at most (default 16)\n"
    "  --day-offset-hours H  the day boundary for sign-in and daily limits, hours east of UTC\n"
    "                        (default: local time)\n"
    "  --login-key-file PATH key shared with the desktop host that signs login codes\n"
    "  --io-threads N        threads that carry the connections (default half the cores\n"
    "                        this process may run on)\n"
    "  --max-connections-per-address N  (default 256)\n"
    "  --max-connections N   open connections in all (default 20000, fewer when the limit of\n"
    "                        open files is lower: ulimit -n less what the server keeps)\n"
    "  --request-deadline-ms N  time for a request's head and body (default 10000)\n"
    "  --idle-timeout-ms N   a kept-alive connection between requests (default 30000)\n"
    "  --access-log          one log line per request (errors are always logged)\n"
    "  --trusted-proxy ADDR  the address of the front (nginx) in front of the server: its\n"
    "                        X-Real-IP header names the client for the per-address allowances\n"
    "  --web DIR             also serve the game's web build (make web: build/web) from DIR\n"
    "  --clock-offset-seconds S  testing only: run the clock S seconds ahead\n"
    "  --register-burst N    registrations and unknown-uid answers one address may have at once\n"
    "                        (default 300)\n"
    "  --register-per-minute N  and then a minute (default 120)\n"
    "  --answer-retention-days N  how long a grant's answer is kept for a retry (default 7)\n"
    "  --event-retention-days N   how long event reports are kept (default 30)\n"
    "  --session-idle-days N  a session token unused this long expires (default 30); one\n"
    "                        used past half of it is replaced by a new one in the answer\n"
    "  --report-burst N      event reports one player may send at once (default 30)\n"
    "  --report-per-minute N  and then a minute (default 10); an address ten times both\n"
    "  --daily-videos N      rewarded videos one player is paid for a day (default 30)\n"
    "  --daily-free-spins N  free spins of the wheel a day, each after a video (default 5)\n"
    "  --daily-free-beans N  free-beans claims a day, each after a video (default 10)\n"
    "  --audit               check that every balance equals the sum of its ledger and exit\n"
    "                        (0: all add up, 3: some differ, listed on stdout); it only reads\n"
    "                        and works while servers serve and on a full disk\n"
    "  --backup FILE         copy the SQLite database into FILE while servers serve, and exit\n"
    "                        (PostgreSQL: use pg_dump)\n"
    "Prints \"listening on HOST:PORT\" on stdout once it serves; stops on SIGINT or SIGTERM.\n";

// Returns nullopt with error filled in at the first bad argument; on success error is left
// untouched. A flag given twice keeps its last value.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Help doesn't end the pass: a bad argument after it still gives an error instead of the
        // usage text on stdout.
        if (a == "--help" || a == "-h") {
            o.help = true;
            continue;
        }
        if (a == "--audit") {
            o.audit = true;
            continue;
        }
        if (a == "--access-log") {
            o.accessLog = true;
            continue;
        }
        // The last argument has nothing after it, and at this point it isn't known whether the
        // flag exists, so the message covers both cases.
        if (i + 1 >= argc) {
            error = std::string(a) + ": unknown flag or missing value";
            return std::nullopt;
        }
        // Moving i here makes the loop go on with the next flag. The value is taken whatever it
        // looks like, which lets "--day-offset-hours -5" through with its leading dash.
        std::string v = argv[++i];
        // Both bounds are included. On failure it has already written error, so each caller only
        // returns: "--port 70000" gives "--port: expected a number in [0, 65535]". The ranges also
        // make the casts to int below lossless, so a wider range needs a look at its field's type.
        auto number = [&](int64_t min, int64_t max) -> std::optional<int64_t> {
            auto n = parseInteger(v);
            if (!n || *n < min || *n > max) {
                error = std::string(a) + ": expected a number in [" + std::to_string(min) + ", " +
                        std::to_string(max) + "]";
                return std::nullopt;
            }
            return n;
        };
        if (a == "--port") {
            auto n = number(0, 65535);
            if (!n) return std::nullopt;
            o.port = static_cast<int>(*n);
        } else if (a == "--bind") {
            o.bind = v;
        } else if (a == "--db") {
            // Text values are stored unchecked and are tried out when the server starts. An empty
            // one counts as not given: run() then takes server.sqlite in the default data folder.
            o.db = v;
        } else if (a == "--db-connections") {
            auto n = number(1, 1000);
            if (!n) return std::nullopt;
            o.dbConnections = static_cast<int>(*n);
        } else if (a == "--day-offset-hours") {
            auto n = number(-14, 14);
            if (!n) return std::nullopt;
            o.dayOffsetHours = static_cast<int>(*n);
        } else if (a == "--clock-offset-seconds") {
            // Up to 2^40 seconds either way, some 34,800 years, which added to a present-day time
            // stays far inside 64 bits. It is kept as int64_t, since an int could not hold it.
            auto n = number(-(int64_t{1} << 40), int64_t{1} << 40);
            if (!n) return std::nullopt;
            o.clockOffsetSeconds = *n;
        } else if (a == "--web") {
            o.webDir = v;
        } else if (a == "--trusted-proxy") {
            o.trustedProxy = v;
        } else if (a == "--login-key-file") {
            o.loginKeyFile = v;
        } else if (a == "--register-burst") {
            auto n = number(1, 1'000'000);
            if (!n) return std::nullopt;
            o.registerBurst = static_cast<int>(*n);
        } else if (a == "--register-per-minute") {
            // Zero is accepted here, while the burst has to be at least 1.
            auto n = number(0, 1'000'000);
            if (!n) return std::nullopt;
            o.registerPerMinute = static_cast<int>(*n);
        } else if (a == "--io-threads") {
            // Zero is refused because run() reads a value not above 0 as "choose for me" and takes
            // half the usable cores; leaving the flag out is the way to ask for that.
            auto n = number(1, 64);
            if (!n) return std::nullopt;
            o.ioThreads = static_cast<int>(*n);
        } else if (a == "--max-connections-per-address") {
            auto n = number(1, 1'000'000);
            if (!n) return std::nullopt;
            o.connectionsPerAddress = static_cast<int>(*n);
        } else if (a == "--request-deadline-ms") {
            // The upper bound is one hour in milliseconds.
            auto n = number(1, 3'600'000);
            if (!n) return std::nullopt;
            o.requestDeadlineMs = static_cast<int>(*n);
        } else if (a == "--max-connections") {
            // A number given here is used as it stands: run() works out a cap from the limit of
            // open files only when this is not above 0.
            auto n = number(1, 1'000'000);
            if (!n) return std::nullopt;
            o.maxConnections = static_cast<int>(*n);
        } else if (a == "--answer-retention-days" || a == "--event-retention-days" ||
                   a == "--session-idle-days") {
            // The three periods share one range, up to about ten years. run() multiplies them by
            // 86400, so 3650 days become 315,360,000 seconds.
            auto n = number(1, 3650);
            if (!n) return std::nullopt;
            // The reference picks the field, so one assignment serves all three flags. The last
            // arm is taken for whatever the outer condition lets in besides the first two: a flag
            // added there needs its own arm here, or it would overwrite sessionIdleDays.
            int& days = a == "--answer-retention-days"  ? o.answerRetentionDays
                        : a == "--event-retention-days" ? o.eventRetentionDays
                                                        : o.sessionIdleDays;
            days = static_cast<int>(*n);
        } else if (a == "--report-burst") {
            auto n = number(1, 1'000'000);
            if (!n) return std::nullopt;
            o.reportBurst = static_cast<int>(*n);
        } else if (a == "--report-per-minute") {
            auto n = number(0, 1'000'000);
            if (!n) return std::nullopt;
            o.reportPerMinute = static_cast<int>(*n);
        } else if (a == "--backup") {
            // run() takes an empty backup path to mean that no backup was asked for and would go
            // on to serve, so an empty value, such as an unset shell variable in quotes, has to
            // stop here.
            if (v.empty()) {
                error = "--backup: expected a file";
                return std::nullopt;
            }
            o.backup = v;
        } else if (a == "--idle-timeout-ms") {
            auto n = number(1, 3'600'000);
            if (!n) return std::nullopt;
            o.idleTimeoutMs = static_cast<int>(*n);
        } else if (a == "--daily-videos" || a == "--daily-free-spins" ||
                   a == "--daily-free-beans") {
            // Unlike the retention periods, a daily cap may be zero.
            auto n = number(0, 1'000'000);
            if (!n) return std::nullopt;
            // Chosen as for the day periods above: what is neither of the first two flags lands in
            // freeBeans.
            int& cap = a == "--daily-videos"       ? o.caps.videos
                       : a == "--daily-free-spins" ? o.caps.freeSpins
                                                   : o.caps.freeBeans;
            cap = static_cast<int>(*n);
        } else {
            // Reached only when a value followed: "--prot 80" ends here, while a lone "--prot" at
            // the end gets the message about a missing value.
            error = std::string(a) + ": unknown flag";
            return std::nullopt;
        }
    }
    return o;
}

// The first variable that is set and not empty wins. XIANGQI_DATA_DIR is the folder itself, while
// the other two get a subfolder: HOME=/home/u gives /home/u/.local/share/xiangqi. It only builds
// the path; run() creates the folder.
std::string defaultDataDir() {
    if (const char* d = std::getenv("XIANGQI_DATA_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/xiangqi";
    const char* home = std::getenv("HOME");
    // With no HOME the path starts at ".", so the data folder then depends on the directory the
    // server is started from.
    return std::string(home && *home ? home : ".") + "/.local/share/xiangqi";
}

}  // namespace xqs
