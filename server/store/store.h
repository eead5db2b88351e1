#pragma once
// The player store: what the server keeps and the transactions it runs. The handlers speak only
// to these interfaces, so a second backend (PostgreSQL) can stand beside the SQLite one.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace xqs {

// One player as stored. `pendingOutcome` is "win", "lose" or "" and, with `pendingRoom`, the
// match result whose reward has not been claimed yet.
struct Player {
    int64_t id = 0;
    std::string uid;
    std::string nickname;
    std::string headimgurl;
    int64_t dou1 = 0;
    int64_t dou2 = 0;
    int64_t win = 0;
    int64_t lose = 0;
    int64_t draw = 0;
    int64_t canju = 1;
    int64_t offlineAt = 0;  // unix seconds of the last offline claim or the registration
    std::string pendingOutcome;
    int64_t pendingRoom = 0;
};

// A signed day of the current sign-in cycle.
struct SignedDay {
    int days = 0;            // 1..7
    int64_t signedOn = 0;    // the day number it was signed on
    bool boxOpened = false;  // the extra reward of days 3, 5 and 7
};

// A match the player has begun, its stake charged, whose result has not come yet.
struct BegunMatch {
    int room = 0;
    int64_t begunMs = 0;  // unix milliseconds
};

struct Event {
    std::string tempid, name, paras, paras2, from, version;
    int64_t at = 0;
};

// The answer kept for a request id (its hash), replayed when the same request comes again.
struct StoredAnswer {
    std::string body;          // without the token, when the first answer handed one out
    bool issuedToken = false;  // the first answer carried a new session token
    // For that token: the hash of the device proof it was sent with, and the token masked with
    // a key only that proof makes, so that the same device alone can have it again.
    std::string proofHash = {};
    std::string maskedToken = {};
};

// What a session token proves for a uid.
enum class SessionCheck { NO_SESSIONS, VALID, INVALID };

// A token's session: what it proves, and when it was handed out (when VALID).
struct SessionState {
    SessionCheck check = SessionCheck::NO_SESSIONS;
    int64_t issuedAt = 0;
};

// How long what the server writes is kept: rows older than these are pruned.
struct Retention {
    int64_t answersBefore = 0;   // answers kept for retries, written before this
    int64_t eventsBefore = 0;    // event reports
    int64_t sessionsBefore = 0;  // sessions handed out before this have expired
    int64_t codesBefore = 0;     // used login codes (expired by then)
};

// The ledger audit: every balance against the sum of its ledger rows.
struct AuditReport {
    int64_t players = 0;
    int64_t rows = 0;
    std::vector<std::string> problems;  // one line per balance that does not add up
};

// Raised by a store when the database cannot serve (locked past the time-out, disk full, ...).
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The operations of one transaction. Valid only inside Store::transact's callback.
class Tx {
public:
    virtual ~Tx() = default;
    virtual std::optional<Player> findPlayer(const std::string& uid) = 0;
    // Inserts a player (its id is assigned here, counting up from 100001) and returns it.
    virtual Player createPlayer(Player p) = 0;
    virtual void savePlayer(const Player& p) = 0;
    virtual void deletePlayer(int64_t playerId) = 0;

    virtual std::vector<SignedDay> signedDays(int64_t playerId) = 0;
    virtual void saveSignedDay(int64_t playerId, const SignedDay& d) = 0;
    virtual void clearSignedDays(int64_t playerId) = 0;

    // Per-day use counters of the limited grants ("spin", "free").
    virtual int64_t dailyCount(int64_t playerId, int64_t day, const std::string& kind) = 0;
    virtual void bumpDailyCount(int64_t playerId, int64_t day, const std::string& kind) = 0;

    // The player's begun match; one at a time, a new one replaces it.
    virtual std::optional<BegunMatch> findMatch(int64_t playerId) = 0;
    virtual void beginMatch(int64_t playerId, const BegunMatch& m) = 0;
    virtual void endMatch(int64_t playerId) = 0;

    // One change of a balance: kind names the grant, requestId is the client's ("" when none).
    virtual void addLedger(int64_t playerId, const std::string& kind, int64_t amount,
                           const std::string& requestId, int64_t at) = 0;
    virtual std::optional<StoredAnswer> findAnswer(const std::string& uid,
                                                   const std::string& requestId) = 0;
    virtual void saveAnswer(const std::string& uid, const std::string& requestId,
                            const StoredAnswer& a, int64_t at) = 0;

    // Sessions hold the SHA-256 of a token, never the token. Only sessions handed out at or
    // after validSince count: older ones have expired.
    virtual void addSession(const std::string& uid, const std::string& tokenHash, int64_t at) = 0;
    virtual SessionState checkSession(const std::string& uid, const std::string& tokenHash,
                                      int64_t validSince) = 0;
    // The uid whose live session tokenHash is, if any.
    virtual std::optional<std::string> sessionOwner(const std::string& tokenHash,
                                                    int64_t validSince) = 0;
    virtual void deleteSessions(const std::string& uid) = 0;

    // The hash of the device proof a uid was registered with ("" when none was sent).
    virtual std::string deviceProof(const std::string& uid) = 0;
    virtual void setDeviceProof(const std::string& uid, const std::string& proofHash) = 0;

    virtual void addEvent(const Event& e) = 0;
    // Marks a login code as used; false when it had been used before.
    virtual bool consumeLoginCode(const std::string& signature, int64_t now) = 0;
};

// What the caller of a grant hears once it is settled: nullptr when its changes are durable,
// else why nothing of it was stored.
using GrantDone = std::function<void(std::exception_ptr error)>;

class Store {
public:
    enum class Mode { READ, GRANT };
    virtual ~Store() = default;
    // Runs fn in one transaction: READ for a plain read, GRANT (an immediate write lock) for
    // anything that changes a record. Commits when fn returns, rolls back when it throws.
    virtual void transact(Mode mode, const std::function<void(Tx&)>& fn) = 0;
    // Runs fn as a GRANT transaction without waiting for it: returns at once, and done is called
    // on a thread of the store's once fn's changes are durable (or were rolled back). fn may be
    // run again from the start (a lost race); done is called once, after fn's last run. The
    // store keeps both until then.
    virtual void grant(std::function<void(Tx&)> fn, GrantDone done) = 0;
    virtual AuditReport audit() = 0;
    // Deletes at most batch rows older than r in one short transaction of its own, on the
    // caller's thread (never the writer's); returns how many went.
    virtual int64_t prune(const Retention& r, int batch) = 0;
};

}  // namespace xqs
