#include "server/store/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "server/log.h"
#include "server/session.h"

namespace xqs {

namespace {

// How long SQLite retries on another connection's lock, here 10 seconds, before the statement
// fails and step() throws.
constexpr int BUSY_TIMEOUT_MS = 10000;

constexpr int SCHEMA_VERSION = 3;

// AUTOINCREMENT so that a removed player's number is never handed out again.
constexpr const char* SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS players (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    uid TEXT NOT NULL UNIQUE,
    nickname TEXT NOT NULL,
    headimgurl TEXT NOT NULL,
    dou1 INTEGER NOT NULL,
    dou2 INTEGER NOT NULL,
    win INTEGER NOT NULL,
    lose INTEGER NOT NULL,
    draw INTEGER NOT NULL,
    canju INTEGER NOT NULL,
    offline_at INTEGER NOT NULL,
    pending_outcome TEXT NOT NULL,
    pending_room INTEGER NOT NULL
);
INSERT INTO sqlite_sequence (name, seq)
    SELECT 'players', 100000 WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'players');
CREATE TABLE IF NOT EXISTS signs (
    player_id INTEGER NOT NULL,
    days INTEGER NOT NULL,
    signed_on INTEGER NOT NULL,
    box_opened INTEGER NOT NULL,
    PRIMARY KEY (player_id, days)
);
CREATE TABLE IF NOT EXISTS daily_counts (
    player_id INTEGER NOT NULL,
    day INTEGER NOT NULL,
    kind TEXT NOT NULL,
    count INTEGER NOT NULL,
    PRIMARY KEY (player_id, day, kind)
);
CREATE TABLE IF NOT EXISTS matches (
    player_id INTEGER PRIMARY KEY,
    room INTEGER NOT NULL,
    begun_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS events (
    id INTEGER PRIMARY KEY,
    tempid TEXT NOT NULL,
    name TEXT NOT NULL,
    paras TEXT NOT NULL,
    paras2 TEXT NOT NULL,
    from_tag TEXT NOT NULL,
    version TEXT NOT NULL,
    at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS login_codes (
    signature TEXT PRIMARY KEY,
    used_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS ledger (
    id INTEGER PRIMARY KEY,
    player_id INTEGER NOT NULL,
    kind TEXT NOT NULL,
    amount INTEGER NOT NULL,
    request_id TEXT NOT NULL,
    at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS ledger_player ON ledger (player_id);
CREATE TABLE IF NOT EXISTS answers (
    uid TEXT NOT NULL,
    request_id TEXT NOT NULL,
    body TEXT NOT NULL,
    issued_token INTEGER NOT NULL,
    at INTEGER NOT NULL,
    proof_hash TEXT NOT NULL DEFAULT '',
    masked_token TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (uid, request_id)
);
CREATE TABLE IF NOT EXISTS sessions (
    uid TEXT NOT NULL,
    token_hash TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (uid, token_hash)
);
CREATE INDEX IF NOT EXISTS sessions_token ON sessions (token_hash);
CREATE INDEX IF NOT EXISTS sessions_created ON sessions (created_at);
CREATE TABLE IF NOT EXISTS devices (
    uid TEXT PRIMARY KEY,
    proof_hash TEXT NOT NULL
);
)sql";

// The columns a database of schema 2 lacks.
constexpr const char* ANSWER_PROOFS = R"sql(
ALTER TABLE answers ADD COLUMN proof_hash TEXT NOT NULL DEFAULT '';
ALTER TABLE answers ADD COLUMN masked_token TEXT NOT NULL DEFAULT '';
)sql";

// The log file is cut back to this after it starts over, so that a log that once grew large
// (a long read holding it) gives its space back to the disk.
constexpr const char* JOURNAL_LIMIT = "PRAGMA journal_size_limit = 16777216";

// A database from before the ledger: each balance opens with one row of its own amount.
constexpr const char* OPEN_LEDGER = R"sql(
INSERT INTO ledger (player_id, kind, amount, request_id, at)
    SELECT id, 'opening', dou1, '', CAST(strftime('%s', 'now') AS INTEGER) FROM players;
)sql";

}  // namespace

// One connection with its cached statements. Used by one request at a time.
class SqliteConnection : public Tx {
public:
    // readOnly: opens nothing for writing and changes no setting of the file, so that it
    // works on a full disk and without write access.
    explicit SqliteConnection(const std::string& path, bool readOnly = false) {
        int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        int rc = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            db_ = nullptr;
            throw StoreError("cannot open database: " + msg);
        }
        sqlite3_busy_timeout(db_, BUSY_TIMEOUT_MS);
        if (readOnly) return;
        exec("PRAGMA journal_mode = WAL");
        exec(JOURNAL_LIMIT);
        // FULL: an acknowledged grant survives a power cut, not just a crash of the process.
        exec("PRAGMA synchronous = FULL");
        exec("PRAGMA foreign_keys = ON");
    }
    ~SqliteConnection() override {
        for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    void exec(const char* sql) {
        char* err = nullptr;
        if (int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err); rc != SQLITE_OK) {
            std::string msg = err ? err : "unknown error";
            sqlite3_free(err);
            throw StoreError(describeFailure(rc, msg));
        }
    }

    // Whether a transaction is open: SQLite ends one by itself on some failures (a full disk),
    // and a ROLLBACK then would only report that none is active, hiding the real cause.
    bool inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }
    sqlite3* handle() const { return db_; }

    // The error of a failed call, naming a full disk as such.
    static std::string describeFailure(int rc, const std::string& msg) {
        if ((rc & 0xff) == SQLITE_FULL) return "the disk of the database is full (" + msg + ")";
        return msg;
    }

    // A statement of the transaction's frame, prepared once.
    void run(const char* sql) { prepare(sql).done(); }

    // --- Tx ---

    std::optional<Player> findPlayer(const std::string& uid) override {
        // Result columns count from 0 and parameters from 1. The fields are read by position, so
        // the column list and the indexes below must change together.
        Stmt s = prepare(
            "SELECT id, uid, nickname, headimgurl, dou1, dou2, win, lose, draw, canju, "
            "offline_at, pending_outcome, pending_room FROM players WHERE uid = ?");
        s.bind(1, uid);
        if (!s.step()) return std::nullopt;
        Player p;
        p.id = s.integer(0);
        p.uid = s.text(1);
        p.nickname = s.text(2);
        p.headimgurl = s.text(3);
        p.dou1 = s.integer(4);
        p.dou2 = s.integer(5);
        p.win = s.integer(6);
        p.lose = s.integer(7);
        p.draw = s.integer(8);
        p.canju = s.integer(9);
        p.offlineAt = s.integer(10);
        p.pendingOutcome = s.text(11);
        p.pendingRoom = s.integer(12);
        return p;
    }

    // The id in p is ignored and replaced by the one the database assigns; the sequence starts at
    // 100000, so the first player gets 100001. A uid already in the table breaks the UNIQUE rule
    // and throws StoreError.
    Player createPlayer(Player p) override {
        Stmt s = prepare(
            "INSERT INTO players (uid, nickname, headimgurl, dou1, dou2, win, lose, draw, canju, "
            "offline_at, pending_outcome, pending_room) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?)");
        bindPlayerFields(s, p);
        s.done();
        // Holds for the latest insert on this connection, so it must be read before any other
        // insert.
        p.id = sqlite3_last_insert_rowid(db_);
        return p;
    }

    void savePlayer(const Player& p) override {
        Stmt s = prepare(
            "UPDATE players SET uid = ?, nickname = ?, headimgurl = ?, dou1 = ?, dou2 = ?, "
            "win = ?, lose = ?, draw = ?, canju = ?, offline_at = ?, pending_outcome = ?, "
            "pending_room = ? WHERE id = ?");
        bindPlayerFields(s, p);
        // The id follows the twelve parameters that bindPlayerFields sets. An id with no row
        // updates nothing and raises no error.
        s.bind(13, p.id);
        s.done();
    }

    void deletePlayer(int64_t playerId) override {
        for (const char* sql :
             {"DELETE FROM signs WHERE player_id = ?",
              "DELETE FROM daily_counts WHERE player_id = ?",
              "DELETE FROM matches WHERE player_id = ?", "DELETE FROM players WHERE id = ?"}) {
            Stmt s = prepare(sql);
            s.bind(1, playerId);
            s.done();
        }
    }

    std::vector<SignedDay> signedDays(int64_t playerId) override {
        Stmt s = prepare(
            "SELECT days, signed_on, box_opened FROM signs WHERE player_id = ? ORDER BY days");
        s.bind(1, playerId);
        std::vector<SignedDay> out;
        while (s.step()) {
            out.push_back({static_cast<int>(s.integer(0)), s.integer(1), s.integer(2) != 0});
        }
        return out;
    }

    void saveSignedDay(int64_t playerId, const SignedDay& d) override {
        Stmt s = prepare(
            "INSERT INTO signs (player_id, days, signed_on, box_opened) VALUES (?, ?, ?, ?) "
            "ON CONFLICT (player_id, days) DO UPDATE SET signed_on = excluded.signed_on, "
            "box_opened = excluded.box_opened");
        s.bind(1, playerId);
        s.bind(2, int64_t{d.days});
        s.bind(3, d.signedOn);
        s.bind(4, int64_t{d.boxOpened ? 1 : 0});
        s.done();
    }

    void clearSignedDays(int64_t playerId) override {
        Stmt s = prepare("DELETE FROM signs WHERE player_id = ?");
        s.bind(1, playerId);
        s.done();
    }

    std::optional<BegunMatch> findMatch(int64_t playerId) override {
        Stmt s = prepare("SELECT room, begun_ms FROM matches WHERE player_id = ?");
        s.bind(1, playerId);
        if (!s.step()) return std::nullopt;
        return BegunMatch{static_cast<int>(s.integer(0)), s.integer(1)};
    }

    void beginMatch(int64_t playerId, const BegunMatch& m) override {
        Stmt s = prepare(
            "INSERT INTO matches (player_id, room, begun_ms) VALUES (?, ?, ?) "
            "ON CONFLICT (player_id) DO UPDATE SET room = excluded.room, "
            "begun_ms = excluded.begun_ms");
        s.bind(1, playerId);
        s.bind(2, int64_t{m.room});
        s.bind(3, m.begunMs);
        s.done();
    }

    void endMatch(int64_t playerId) override {
        Stmt s = prepare("DELETE FROM matches WHERE player_id = ?");
        s.bind(1, playerId);
        s.done();
    }

    int64_t dailyCount(int64_t playerId, int64_t day, const std::string& kind) override {
        Stmt s =
            prepare("SELECT count FROM daily_counts WHERE player_id = ? AND day = ? AND kind = ?");
        s.bind(1, playerId);
        s.bind(2, day);
        s.bind(3, kind);
        return s.step() ? s.integer(0) : 0;
    }

    // Counters of days before yesterday are of no further use.
    void dropPastDailyCounts(int64_t playerId, int64_t day) {
        Stmt old = prepare("DELETE FROM daily_counts WHERE player_id = ? AND day < ?");
        old.bind(1, playerId);
        old.bind(2, day - 1);
        old.done();
    }

    void setDailyCount(int64_t playerId, int64_t day, const std::string& kind,
                       int64_t count) override {
        dropPastDailyCounts(playerId, day);
        Stmt s = prepare(
            "INSERT INTO daily_counts (player_id, day, kind, count) VALUES (?, ?, ?, ?) "
            "ON CONFLICT (player_id, day, kind) DO UPDATE SET count = excluded.count");
        s.bind(1, playerId);
        s.bind(2, day);
        s.bind(3, kind);
        s.bind(4, count);
        s.done();
    }

    void bumpDailyCount(int64_t playerId, int64_t day, const std::string& kind) override {
        dropPastDailyCounts(playerId, day);
        Stmt s = prepare(
            "INSERT INTO daily_counts (player_id, day, kind, count) VALUES (?, ?, ?, 1) "
            "ON CONFLICT (player_id, day, kind) DO UPDATE SET count = count + 1");
        s.bind(1, playerId);
        s.bind(2, day);
        s.bind(3, kind);
        s.done();
    }

    // audit() expects the amounts of a player's rows to add up to dou1, so a change of the balance
    // and its row belong in the same grant.
    void addLedger(int64_t playerId, const std::string& kind, int64_t amount,
                   const std::string& requestId, int64_t at) override {
        Stmt s = prepare(
            "INSERT INTO ledger (player_id, kind, amount, request_id, at) VALUES (?, ?, ?, ?, ?)");
        s.bind(1, playerId);
        s.bind(2, kind);
        s.bind(3, amount);
        s.bind(4, requestId);
        s.bind(5, at);
        s.done();
    }

    std::optional<StoredAnswer> findAnswer(const std::string& uid,
                                           const std::string& requestId) override {
        Stmt s = prepare(
            "SELECT body, issued_token, proof_hash, masked_token FROM answers WHERE uid = ? AND "
            "request_id = ?");
        s.bind(1, uid);
        s.bind(2, requestId);
        if (!s.step()) return std::nullopt;
        return StoredAnswer{s.text(0), s.integer(1) != 0, s.text(2), s.text(3)};
    }

    void saveAnswer(const std::string& uid, const std::string& requestId, const StoredAnswer& a,
                    int64_t at) override {
        Stmt s = prepare(
            "INSERT INTO answers (uid, request_id, body, issued_token, at, proof_hash, "
            "masked_token) VALUES (?, ?, ?, ?, ?, ?, ?)");
        s.bind(1, uid);
        s.bind(2, requestId);
        s.bind(3, a.body);
        s.bind(4, int64_t{a.issuedToken ? 1 : 0});
        s.bind(5, at);
        s.bind(6, a.proofHash);
        s.bind(7, a.maskedToken);
        s.done();
    }

    // Schema 2 kept request ids as sent: they become their hashes, as new ones are kept.
    void hashRequestIds() {
        Stmt has =
            prepare("SELECT count(*) FROM pragma_table_info('answers') WHERE name = 'proof_hash'");
        has.step();
        if (has.integer(0) == 0) exec(ANSWER_PROOFS);
        for (const char* table : {"answers", "ledger"}) {
            std::vector<std::pair<int64_t, std::string>> ids;
            {
                std::string sql = std::string("SELECT rowid, request_id FROM ") + table +
                                  " WHERE request_id != ''";
                sqlite3_stmt* st = nullptr;
                if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
                    throw StoreError(sqlite3_errmsg(db_));
                while (sqlite3_step(st) == SQLITE_ROW) {
                    ids.emplace_back(sqlite3_column_int64(st, 0),
                                     reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
                }
                sqlite3_finalize(st);
            }
            std::string sql =
                std::string("UPDATE ") + table + " SET request_id = ? WHERE rowid = ?";
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
                throw StoreError(sqlite3_errmsg(db_));
            for (const auto& [rowid, id] : ids) {
                std::string hashed = hashRequestId(id);
                sqlite3_bind_text(st, 1, hashed.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(st, 2, rowid);
                int rc = sqlite3_step(st);
                sqlite3_reset(st);
                if (rc != SQLITE_DONE) {
                    sqlite3_finalize(st);
                    throw StoreError(sqlite3_errmsg(db_));
                }
            }
            sqlite3_finalize(st);
        }
    }

    void addSession(const std::string& uid, const std::string& tokenHash, int64_t at) override {
        Stmt s = prepare("INSERT INTO sessions (uid, token_hash, created_at) VALUES (?, ?, ?)");
        s.bind(1, uid);
        s.bind(2, tokenHash);
        s.bind(3, at);
        s.done();
    }

    SessionState checkSession(const std::string& uid, const std::string& tokenHash,
                              int64_t validSince) override {
        Stmt s = prepare(
            "SELECT count(*), max(CASE WHEN token_hash = ? THEN created_at END) FROM sessions "
            "WHERE uid = ? AND created_at >= ?");
        s.bind(1, tokenHash);
        s.bind(2, uid);
        s.bind(3, validSince);
        s.step();
        if (s.integer(0) == 0) return {SessionCheck::NO_SESSIONS};
        if (s.isNull(1)) return {SessionCheck::INVALID};
        return {SessionCheck::VALID, s.integer(1)};
    }

    std::optional<std::string> sessionOwner(const std::string& tokenHash,
                                            int64_t validSince) override {
        Stmt s = prepare("SELECT uid FROM sessions WHERE token_hash = ? AND created_at >= ?");
        s.bind(1, tokenHash);
        s.bind(2, validSince);
        if (!s.step()) return std::nullopt;
        return s.text(0);
    }

    std::string deviceProof(const std::string& uid) override {
        Stmt s = prepare("SELECT proof_hash FROM devices WHERE uid = ?");
        s.bind(1, uid);
        return s.step() ? s.text(0) : std::string();
    }

    void setDeviceProof(const std::string& uid, const std::string& proofHash) override {
        Stmt s = prepare(
            "INSERT INTO devices (uid, proof_hash) VALUES (?, ?) "
            "ON CONFLICT (uid) DO UPDATE SET proof_hash = excluded.proof_hash");
        s.bind(1, uid);
        s.bind(2, proofHash);
        s.done();
    }

    void deleteSessions(const std::string& uid) override {
        for (const char* sql :
             {"DELETE FROM sessions WHERE uid = ?", "DELETE FROM devices WHERE uid = ?"}) {
            Stmt s = prepare(sql);
            s.bind(1, uid);
            s.done();
        }
    }

    // Each table's oldest rows first: answers, events and codes are written in time order, so
    // the first rows by rowid are the ones to go, and no scan passes the rows that stay.
    int64_t prune(const Retention& r, int batch) {
        int64_t gone = 0;
        const std::pair<const char*, int64_t> steps[] = {
            {"DELETE FROM answers WHERE rowid IN (SELECT rowid FROM answers ORDER BY rowid "
             "LIMIT ?) AND at < ?",
             r.answersBefore},
            {"DELETE FROM events WHERE id IN (SELECT id FROM events ORDER BY id LIMIT ?) "
             "AND at < ?",
             r.eventsBefore},
            {"DELETE FROM login_codes WHERE rowid IN (SELECT rowid FROM login_codes ORDER BY "
             "rowid LIMIT ?) AND used_at < ?",
             r.codesBefore},
            {"DELETE FROM sessions WHERE rowid IN (SELECT rowid FROM sessions WHERE created_at "
             "< ?2 LIMIT ?1)",
             r.sessionsBefore},
        };
        for (const auto& [sql, before] : steps) {
            Stmt s = prepare(sql);
            s.bind(1, int64_t{batch});
            s.bind(2, before);
            s.done();
            gone += sqlite3_changes(db_);
        }
        return gone;
    }

    // Run through SqliteStore::audit, both queries see the same snapshot. A player with dou1 500
    // and rows of 300 and 150 is reported as balance 500, ledger 450; a player without rows counts
    // as ledger 0.
    AuditReport audit() {
        AuditReport r;
        Stmt count =
            prepare("SELECT (SELECT count(*) FROM players), (SELECT count(*) FROM ledger)");
        count.step();
        r.players = count.integer(0);
        r.rows = count.integer(1);
        // Players whose balance differs from their rows, and rows of removed players that do
        // not add up to nothing.
        Stmt s = prepare(
            "SELECT p.id, p.uid, p.dou1, coalesce(l.total, 0) FROM players p "
            "LEFT JOIN (SELECT player_id, sum(amount) AS total FROM ledger GROUP BY player_id) l "
            "ON l.player_id = p.id WHERE p.dou1 != coalesce(l.total, 0) "
            "UNION ALL "
            "SELECT player_id, '(removed)', 0, sum(amount) FROM ledger "
            "WHERE player_id NOT IN (SELECT id FROM players) GROUP BY player_id "
            "HAVING sum(amount) != 0");
        while (s.step()) {
            r.problems.push_back("player " + std::to_string(s.integer(0)) + " " + s.text(1) +
                                 ": balance " + std::to_string(s.integer(2)) + ", ledger " +
                                 std::to_string(s.integer(3)));
        }
        return r;
    }

    // A newly created database answers 0, which the constructor treats as having no ledger to
    // open.
    int userVersion() {
        Stmt s = prepare("PRAGMA user_version");
        s.step();
        return static_cast<int>(s.integer(0));
    }

    // The write-ahead log's file name, or "" when the database has none (it could not use one).
    std::string walPath() {
        Stmt s = prepare("PRAGMA journal_mode");
        if (!s.step() || s.text(0) != "wal") return "";
        const char* wal = sqlite3_filename_wal(sqlite3_db_filename(db_, "main"));
        return wal ? wal : "";
    }

    // Calls onCommit with the number of frames in the log after each commit of this connection,
    // in place of SQLite's own checkpoint inside the commit.
    void watchLog(std::function<void(int)> onCommit) {
        onCommit_ = std::move(onCommit);
        sqlite3_wal_hook(
            db_,
            [](void* self, sqlite3*, const char*, int frames) {
                static_cast<SqliteConnection*>(self)->onCommit_(frames);
                return SQLITE_OK;
            },
            this);
    }

    // Copies what it can of the log into the database, waiting for nobody; the frames copied
    // so far, or -1 when another connection is copying.
    int checkpoint() {
        int log = 0, copied = 0;
        int rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
        if (rc == SQLITE_BUSY) return -1;
        if (rc != SQLITE_OK) throw StoreError(std::string("checkpoint: ") + sqlite3_errmsg(db_));
        return copied;
    }

    void addEvent(const Event& e) override {
        Stmt s = prepare(
            "INSERT INTO events (tempid, name, paras, paras2, from_tag, version, at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)");
        s.bind(1, e.tempid);
        s.bind(2, e.name);
        s.bind(3, e.paras);
        s.bind(4, e.paras2);
        s.bind(5, e.from);
        s.bind(6, e.version);
        s.bind(7, e.at);
        s.done();
    }

    // The insert itself is the test: one changed row means the signature is new, none that it was
    // used before. If the surrounding grant rolls back, the row goes too and the code can be used
    // again.
    bool consumeLoginCode(const std::string& signature, int64_t now) override {
        Stmt s = prepare(
            "INSERT INTO login_codes (signature, used_at) VALUES (?, ?) "
            "ON CONFLICT (signature) DO NOTHING");
        s.bind(1, signature);
        s.bind(2, now);
        s.done();
        return sqlite3_changes(db_) == 1;
    }

private:
    // A cached prepared statement, reset and unbound when the handle goes out of scope.
    class Stmt {
    public:
        Stmt(sqlite3* db, sqlite3_stmt* st) : db_(db), st_(st) {}
        // A SELECT left before its last row would keep its read snapshot open past COMMIT, so the
        // reset must come with the end of the scope. A reset keeps the bindings, hence the second
        // call.
        ~Stmt() {
            sqlite3_reset(st_);
            sqlite3_clear_bindings(st_);
        }
        // A copy would reset the shared statement while the other handle still reads from it.
        Stmt(const Stmt&) = delete;
        Stmt& operator=(const Stmt&) = delete;

        void bind(int i, int64_t v) { check(sqlite3_bind_int64(st_, i, v)); }
        void bind(int i, const std::string& v) {
            check(
                sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        }
        bool step() {
            int rc = sqlite3_step(st_);
            if (rc == SQLITE_ROW) return true;
            if (rc == SQLITE_DONE) return false;
            throw StoreError(describeFailure(rc, sqlite3_errmsg(db_)));
        }
        void done() {
            while (step()) {
            }
        }
        int64_t integer(int col) { return sqlite3_column_int64(st_, col); }
        bool isNull(int col) { return sqlite3_column_type(st_, col) == SQLITE_NULL; }
        std::string text(int col) {
            const auto* p = sqlite3_column_text(st_, col);
            return p ? std::string(reinterpret_cast<const char*>(p),
                                   static_cast<size_t>(sqlite3_column_bytes(st_, col)))
                     : std::string();
        }

    private:
        void check(int rc) {
            if (rc != SQLITE_OK) throw StoreError(sqlite3_errmsg(db_));
        }
        sqlite3* db_;
        sqlite3_stmt* st_;
    };

    // The cache owns the statement and the handle only borrows it, so two live handles for one SQL
    // constant would disturb each other. sql must be a literal: a buffer reused at the same
    // address would find the statement of its former text. A failed prepare is not cached.
    Stmt prepare(const char* sql) {
        auto it = cache_.find(sql);
        if (it == cache_.end()) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) !=
                SQLITE_OK) {
                throw StoreError(sqlite3_errmsg(db_));
            }
            it = cache_.emplace(sql, st).first;
        }
        return Stmt(db_, it->second);
    }

    // The order is shared by the INSERT in createPlayer and the UPDATE in savePlayer; a new column
    // has to go into both texts and here at the same place.
    static void bindPlayerFields(Stmt& s, const Player& p) {
        s.bind(1, p.uid);
        s.bind(2, p.nickname);
        s.bind(3, p.headimgurl);
        s.bind(4, p.dou1);
        s.bind(5, p.dou2);
        s.bind(6, p.win);
        s.bind(7, p.lose);
        s.bind(8, p.draw);
        s.bind(9, p.canju);
        s.bind(10, p.offlineAt);
        s.bind(11, p.pendingOutcome);
        s.bind(12, p.pendingRoom);
    }

    sqlite3* db_ = nullptr;
    std::function<void(int)> onCommit_;
    // Keyed by the address of the SQL literal: every statement text is a string constant.
    std::unordered_map<const char*, sqlite3_stmt*> cache_;
};

namespace {

// A batch larger than this waits for the next one: its answers would wait too long.
constexpr size_t MAX_BATCH = 1024;
// Log frames not yet copied into the database that start a checkpoint (SQLite's own default).
constexpr int CHECKPOINT_FRAMES = 1000;
// A log this long is to start over: the checkpoint thread copies until only a small rest is
// left, and the writer copies that rest between two batches, when no commit can add to it.
constexpr int RESTART_FRAMES = 2 * CHECKPOINT_FRAMES;
// The rest the writer copies itself: a few milliseconds at most.
constexpr int FINISH_FRAMES = 128;

// A signal can interrupt the call, which is then simply repeated. Any other error is thrown, and
// syncAndCallBack makes it final for the store.
void syncFile(int fd) {
    while (fdatasync(fd) != 0) {
        if (errno != EINTR) throw StoreError(std::string("cannot sync: ") + std::strerror(errno));
    }
}

}  // namespace

SqliteStore::SqliteStore(std::string path, LogSync sync)
    : path_(std::move(path)), sync_(sync ? std::move(sync) : LogSync(syncFile)) {
    // Each connection is used by one thread at a time, so SQLite's own locks are not needed;
    // the memory statistics would take a process-wide lock on every allocation. Too late (and
    // ignored) once SQLite has started.
    static std::once_flag configured;
    std::call_once(configured, [] {
        sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    });
    auto c = std::make_unique<SqliteConnection>(path_);
    c->exec("BEGIN IMMEDIATE");
    try {
        int version = c->userVersion();
        if (version > SCHEMA_VERSION)
            throw StoreError("the database is of a newer server (schema " +
                             std::to_string(version) + ")");
        c->exec(SCHEMA);
        if (version == 1) c->exec(OPEN_LEDGER);
        if (version == 1 || version == 2) c->hashRequestIds();
        c->exec(("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION)).c_str());
        c->exec("COMMIT");
    } catch (...) {
        c->exec("ROLLBACK");
        throw;
    }
    // The writer's commits do not sync the log (NORMAL): the sync thread does, and answers a
    // batch's grants only after a sync that began once their commit had returned, so an answer
    // still leaves only when its commit is on disk, and the writer runs the next batch
    // meanwhile. Checkpoints still sync the log before and the database after copying.
    if (std::string wal = c->walPath(); !wal.empty()) {
        walFd_ = ::open(wal.c_str(), O_RDONLY | O_CLOEXEC);
        if (walFd_ < 0)
            throw StoreError("cannot open the database log " + wal + ": " + std::strerror(errno));
        c->exec("PRAGMA synchronous = NORMAL");
        // Checkpoints run on a thread of their own, not inside the writer's commits: a
        // checkpoint copies a thousand pages and syncs the database, and every grant waiting
        // behind a commit would wait for it (a p99 of 20 ms at 15,000 grants a second).
        dbFd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (dbFd_ < 0)
            throw StoreError("cannot open the database " + path_ + ": " + std::strerror(errno));
        c->watchLog([this](int frames) {
            bool wanted;
            {
                std::lock_guard lock(checkpointMutex_);
                if (frames < logFrames_) logCopied_ = 0;  // the log has started over
                logFrames_ = frames;
                wanted = checkpointWanted();
            }
            if (wanted) checkpointDue_.notify_one();
        });
        checkpointConnection_ = std::make_unique<SqliteConnection>(path_);
        checkpointConnection_->exec("PRAGMA synchronous = NORMAL");
        checkpointer_ = std::thread([this] { checkpointLog(); });
    }
    writerConnection_ = std::move(c);
    writer_ = std::thread([this] { write(); });
    syncer_ = std::thread([this] { syncAndCallBack(); });
}

bool SqliteStore::checkpointWanted() const {
    return uncopiedFrames() >= CHECKPOINT_FRAMES ||
           (logFrames_ >= RESTART_FRAMES && uncopiedFrames() > FINISH_FRAMES);
}

void SqliteStore::checkpointLog() {
    std::unique_lock lock(checkpointMutex_);
    for (;;) {
        checkpointDue_.wait(lock, [&] { return checkpointStop_ || checkpointWanted(); });
        if (checkpointStop_) return;
        checkpointing_ = true;
        lock.unlock();
        int copied = -1;
        try {
            copied = checkpointConnection_->checkpoint();
            // SQLite syncs the database only once the whole log is copied, which the writer
            // then waits for: the pages copied so far are synced here, while it goes on. A
            // failed sync fails SQLite's own as well, so the log is never started over then.
            if (copied > 0) syncFile(dbFd_);
        } catch (const StoreError& e) {
            logLimited("checkpoint",
                       std::string("the database log could not be copied: ") + e.what());
        }
        lock.lock();
        checkpointing_ = false;
        // A failure waits for the log to grow by another round before it is tried again.
        logCopied_ = copied >= 0 ? copied : logFrames_;
    }
}

void SqliteStore::finishCheckpoint() {
    {
        std::lock_guard lock(checkpointMutex_);
        // Only the few frames the checkpoint thread left: a bigger rest is its own to copy.
        if (logFrames_ < RESTART_FRAMES || checkpointing_ || uncopiedFrames() == 0 ||
            uncopiedFrames() > FINISH_FRAMES)
            return;
    }
    // What the checkpoint thread left (the frames written while it copied): once all of the
    // log is in the database, the next commit writes the log from its start again.
    int copied = -1;
    try {
        copied = writerConnection_->checkpoint();
    } catch (const StoreError& e) {
        logLimited("checkpoint", std::string("the database log could not be copied: ") + e.what());
    }
    std::lock_guard lock(checkpointMutex_);
    if (copied >= 0) logCopied_ = copied;
}

SqliteStore::~SqliteStore() {
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    writer_.join();  // after every queued grant is settled
    if (checkpointer_.joinable()) {
        {
            std::lock_guard lock(checkpointMutex_);
            checkpointStop_ = true;
        }
        checkpointDue_.notify_one();
        checkpointer_.join();
    }
    {
        std::lock_guard lock(doneMutex_);
        writerDone_ = true;
    }
    batchDone_.notify_one();
    syncer_.join();
    if (walFd_ >= 0) ::close(walFd_);
    if (dbFd_ >= 0) ::close(dbFd_);
}

// The pool has no upper limit; it grows to the largest number of reads that ran at once. A new
// connection is opened after the lock is released, so a slow open does not hold up other readers.
std::unique_ptr<SqliteConnection> SqliteStore::acquire() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return c;
        }
    }
    return std::make_unique<SqliteConnection>(path_);
}

void SqliteStore::release(std::unique_ptr<SqliteConnection> c) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(c));
}

AuditReport SqliteStore::audit() {
    AuditReport r;
    // The cast holds because transact passes its callback a SqliteConnection.
    transact(Mode::READ, [&](Tx& tx) { r = static_cast<SqliteConnection&>(tx).audit(); });
    return r;
}

// Returns at once. fn runs later on the writer thread and done on the sync thread, so what they
// capture must live until then. done must not throw, as nothing on that thread catches it.
void SqliteStore::grant(std::function<void(Tx&)> fn, GrantDone done) {
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back({std::move(fn), std::move(done), nullptr});
    }
    queued_.notify_one();
}

// GRANT mode must not be used from inside a grant or a done callback: the thread would wait for
// work that it has to do itself.
void SqliteStore::transact(Mode mode, const std::function<void(Tx&)>& fn) {
    if (mode == Mode::GRANT) {
        // The caller waits here; fn outlives the wait.
        std::mutex m;
        std::condition_variable settled;
        bool done = false;
        std::exception_ptr error;
        grant([&fn](Tx& tx) { fn(tx); },
              [&](std::exception_ptr e) {
                  std::lock_guard lock(m);
                  error = e;
                  done = true;
                  // Notified under the lock, because m and settled live on the waiting caller's
                  // stack: it cannot wake, return and destroy them before this call is through.
                  settled.notify_one();
              });
        std::unique_lock lock(m);
        settled.wait(lock, [&] { return done; });
        if (error) std::rethrow_exception(error);
        return;
    }
    // Reads see the last commit and never wait for the writer (WAL).
    auto c = acquire();
    // A plain BEGIN is deferred: the snapshot is fixed by the first read in fn, and later reads in
    // fn see that same state.
    c->run("BEGIN");
    try {
        fn(*c);
        c->run("COMMIT");
    } catch (...) {
        try {
            c->run("ROLLBACK");
        } catch (const StoreError&) {
            // The connection is in an unknown state: drop it rather than reuse it.
            throw;
        }
        release(std::move(c));
        throw;
    }
    release(std::move(c));
}

void SqliteStore::write() {
    std::vector<Grant> batch;
    for (;;) {
        {
            std::unique_lock lock(queueMutex_);
            queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, nothing left
            if (queue_.size() <= MAX_BATCH) {
                batch.swap(queue_);
            } else {
                auto end = queue_.begin() + MAX_BATCH;
                batch.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(end));
                queue_.erase(queue_.begin(), end);
            }
        }
        std::exception_ptr lost;
        {
            std::lock_guard lock(doneMutex_);
            lost = logLost_;
        }
        if (lost) {
            for (Grant& g : batch) g.error = lost;
        } else {
            commitBatch(batch);
        }
        {
            std::lock_guard lock(doneMutex_);
            if (settled_.empty()) {
                settled_.swap(batch);
            } else {
                settled_.insert(settled_.end(), std::make_move_iterator(batch.begin()),
                                std::make_move_iterator(batch.end()));
            }
        }
        batchDone_.notify_one();
        batch.clear();
        if (checkpointConnection_) finishCheckpoint();
    }
}

void SqliteStore::syncAndCallBack() {
    std::vector<Grant> told;
    std::unique_lock lock(doneMutex_);
    for (;;) {
        batchDone_.wait(lock, [&] { return writerDone_ || !settled_.empty(); });
        if (settled_.empty()) return;  // the writer has stopped and everyone has been told
        // Every batch taken here had committed before the sync below begins.
        told.swap(settled_);
        std::exception_ptr lost = logLost_;
        // Outside the lock: the writer goes on meanwhile.
        lock.unlock();
        // When each grant in the list failed, nothing of theirs was committed and the sync is
        // saved.
        bool wrote = std::any_of(told.begin(), told.end(), [](const Grant& g) { return !g.error; });
        if (!lost && wrote && walFd_ >= 0) {
            try {
                sync_(walFd_);
            } catch (const std::exception& e) {
                // A failed sync may have dropped pages of the log; nothing written since can be
                // called durable: every grant from here on fails, until the store is reopened.
                logLine(std::string("the database log could not be synced, grants stop: ") +
                        e.what());
                lost = std::make_exception_ptr(
                    StoreError(std::string("the database log could not be synced: ") + e.what()));
                // doneMutex_ was released above, so it can be taken here; this guard ends with the
                // catch block, before lock.lock() takes it again.
                std::lock_guard relock(doneMutex_);
                logLost_ = lost;
            }
        }
        // A grant's own error goes before the lost log, so a refusal is still reported as that
        // refusal. The callbacks run without doneMutex_, and a slow one does not stop the writer.
        for (Grant& g : told) g.done(g.error ? g.error : lost);
        told.clear();
        lock.lock();
    }
}

void SqliteStore::commitBatch(std::vector<Grant>& batch) {
    SqliteConnection& c = *writerConnection_;
    try {
        c.run("BEGIN IMMEDIATE");
    } catch (...) {
        for (Grant& g : batch) g.error = std::current_exception();
        return;
    }
    // Each grant in its savepoint: one that fails (a refusal, a bad row) leaves the others.
    // A failure that ended the whole transaction (a full disk) ends the batch with its cause.
    std::exception_ptr lost;
    for (Grant& g : batch) {
        if (lost) {
            g.error = lost;
            continue;
        }
        try {
            c.run("SAVEPOINT grant");
            try {
                g.fn(c);
                c.run("RELEASE grant");
            } catch (...) {
                g.error = std::current_exception();
                if (!c.inTransaction()) {
                    lost = g.error;
                    continue;
                }
                c.run("ROLLBACK TO grant");
                c.run("RELEASE grant");
            }
        } catch (...) {
            if (!g.error) g.error = std::current_exception();
            if (!c.inTransaction()) lost = g.error;
        }
    }
    if (!lost) {
        try {
            c.run("COMMIT");
        } catch (...) {
            lost = std::current_exception();
        }
    }
    if (!lost) return;
    if (c.inTransaction()) {
        try {
            c.run("ROLLBACK");
        } catch (const StoreError&) {
        }
    }
    // Nothing of the batch is stored: every caller hears so, and why.
    for (Grant& g : batch) g.error = lost;
}

int64_t SqliteStore::prune(const Retention& r, int batch) {
    if (!pruneConnection_) {
        pruneConnection_ = std::make_unique<SqliteConnection>(path_);
        // A lost prune is done again; its commit need not wait for the disk.
        pruneConnection_->exec("PRAGMA synchronous = NORMAL");
    }
    SqliteConnection& c = *pruneConnection_;
    c.run("BEGIN IMMEDIATE");
    try {
        int64_t gone = c.prune(r, batch);
        c.run("COMMIT");
        return gone;
    } catch (...) {
        if (c.inTransaction()) c.run("ROLLBACK");
        throw;
    }
}

AuditReport SqliteStore::auditFile(const std::string& path) {
    SqliteConnection c(path, true);
    c.run("BEGIN");
    AuditReport r = c.audit();
    c.run("COMMIT");
    return r;
}

void SqliteStore::backup(const std::string& path, const std::string& copy) {
    SqliteConnection from(path, true);
    sqlite3* to = nullptr;
    int rc =
        sqlite3_open_v2(copy.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](const std::string& what) {
        std::string msg =
            what + ": " +
            SqliteConnection::describeFailure(rc, to ? sqlite3_errmsg(to) : sqlite3_errstr(rc));
        sqlite3_close(to);
        throw StoreError(msg);
    };
    if (rc != SQLITE_OK) fail("cannot create " + copy);
    // One step copies every page inside one read of the source: a consistent copy, and in WAL
    // mode the server's writer is not held up meanwhile.
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from.handle(), "main");
    if (!b) {
        rc = sqlite3_errcode(to);
        fail("cannot copy into " + copy);
    }
    rc = sqlite3_backup_step(b, -1);
    int finished = sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) fail("the copy failed");
    if (finished != SQLITE_OK) {
        rc = finished;
        fail("the copy failed");
    }
    // The copy is one file of its own, without a log beside it.
    char* err = nullptr;
    rc = sqlite3_exec(to, "PRAGMA journal_mode = DELETE", nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK) fail("cannot finish " + copy);
    sqlite3_close(to);
}

}  // namespace xqs
