#pragma once
// Command-line options of xiangqi-server.

#include <cstdint>
#include <optional>
#include <string>

#include "server/game_rules.h"

namespace xqs {

struct Options {
    int port = 8787;  // 0: any free port (printed on stdout)
    std::string bind = "127.0.0.1";
    std::string db;                     // empty: the default file in the user data folder
    int dbConnections = 16;             // PostgreSQL: connections this process opens at most
    std::optional<int> dayOffsetHours;  // unset: local time
    int64_t clockOffsetSeconds = 0;     // testing only: shifts the server's clock
    std::string loginKeyFile;           // the key shared with the desktop host's login
    int ioThreads = 0;                  // threads that carry the connections; 0: half the cores
    int connectionsPerAddress = 256;
    int requestDeadlineMs = 10000;  // a request's head and body, from its first byte
    int idleTimeoutMs = 30000;      // a kept-alive connection between requests
    bool accessLog = false;
    std::string trustedProxy;  // the front's address, whose X-Real-IP names the client
    // Registrations and unknown-uid answers a peer address may have: a burst, then a rate.
    int registerBurst = 300;
    int registerPerMinute = 120;
    int maxConnections = 0;  // 0: from the descriptor limit
    // How long rows are kept: answers for retries, event reports, unused sessions.
    int answerRetentionDays = 7;
    int eventRetentionDays = 30;
    int sessionIdleDays = 30;
    // Event reports a player may send: a burst, then a rate (an address: ten times as many).
    int reportBurst = 30;
    int reportPerMinute = 10;
    std::string webDir;  // the game's web build, served from this server's origin
    DailyCaps caps;      // what one player may claim a day
    bool audit = false;  // check every balance against its ledger, then exit
    std::string backup;  // copy the database into this file, then exit
    bool help = false;
};

// Parses argv; on a bad flag returns nullopt and sets error.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);

// $XIANGQI_DATA_DIR, else $XDG_DATA_HOME/xiangqi, else ~/.local/share/xiangqi.
std::string defaultDataDir();

extern const char* const USAGE;

}  // namespace xqs
