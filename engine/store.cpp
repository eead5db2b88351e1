/*
 * Keeps a typed map in memory and mirrors changes into one SQLite table. Getters look only at the
 * map; setters change the map first and then the table, so a database failure costs persistence,
 * not the running values. Construction checks the file and, if it is damaged, saves the readable
 * rows, sets the file aside, opens a new one and writes the rows back. A null database handle
 * means memory only.
 */
#include "engine/store.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <system_error>

#include "engine/log.h"

namespace xq {

namespace fs = std::filesystem;

namespace {

// These numbers are stored in the kind column and must equal the alternative's position in Value
// (int, float, string), because write() stores v.index(). Reordering either one would misread
// existing files.
enum Kind { kInt = 0, kFloat = 1, kString = 2 };

// Owns one prepared statement; s is null when the SQL could not be prepared, and finalizing null
// does nothing. It must go out of scope before closeDb(), since sqlite3_close refuses a connection
// with live statements.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) s = nullptr;
    }
    ~Stmt() { sqlite3_finalize(s); }
};

std::string stamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

}  // namespace

KeyValueStore::KeyValueStore(fs::path file) : file_(std::move(file)) {
    std::error_code ec;
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
    if (open()) return;
    // sqlite3_open_v2 can leave a handle even when it fails, so it is closed in either case,
    // before the file under it is renamed.
    closeDb();
    // What could still be read before the damage goes into the fresh store.
    std::map<std::string, Value> kept = std::move(values_);
    values_.clear();
    movedAside_ = file_;
    movedAside_ += ".corrupt-" + stamp();
    fs::rename(file_, movedAside_, ec);
    if (ec) fs::remove(file_, ec);
    // SQLite would take a rollback journal left beside the old file as belonging to the new one of
    // the same name and try to replay it.
    fs::path journal = file_;
    journal += "-journal";
    fs::remove(journal, ec);
    logWarning("store: " + file_.string() + " could not be read as a store; moved aside to " +
               movedAside_.string() + ", starting a fresh store with the " +
               std::to_string(kept.size()) + " values it could still read");
    if (!open()) {
        closeDb();
        values_.clear();
        logError("store: cannot create " + file_.string() + "; values are kept in memory only");
    }
    // Runs after the second open() has made the table; without a database the values still land in
    // the map.
    for (const auto& [key, value] : kept) write(key, value);
}

KeyValueStore::~KeyValueStore() {
    closeDb();
}

void KeyValueStore::closeDb() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool KeyValueStore::open() {
    if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        return false;
    sqlite3_busy_timeout(db_, 2000);
    bool intact = false;
    {
        // The inner block finalizes this statement before the table is created. quick_check gives
        // a single row "ok" for an intact file and otherwise describes the problems; a failed step
        // counts as damage too.
        Stmt check(db_, "PRAGMA quick_check");
        if (check.s && sqlite3_step(check.s) == SQLITE_ROW) {
            auto* r = reinterpret_cast<const char*>(sqlite3_column_text(check.s, 0));
            intact = r && std::string(r) == "ok";
        }
    }
    // A damaged file is only read, for the values that survived.
    if (!intact) {
        readValues();
        return false;
    }
    if (sqlite3_exec(db_,
                     "PRAGMA synchronous=FULL;"
                     "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, "
                     "kind INTEGER NOT NULL, value)",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    // A file that passes the check can still hold a kv table that does not read to its end; that
    // also sends the constructor down the recovery path.
    return readValues();
}

bool KeyValueStore::readValues() {
    Stmt all(db_, "SELECT key, kind, value FROM kv");
    if (!all.s) return false;
    int rc;
    while ((rc = sqlite3_step(all.s)) == SQLITE_ROW) {
        auto* k = reinterpret_cast<const char*>(sqlite3_column_text(all.s, 0));
        if (!k) continue;
        std::string key(k);
        switch (sqlite3_column_int(all.s, 1)) {
            case kInt:
                values_[key] = sqlite3_column_int(all.s, 2);
                break;
            case kFloat:
                values_[key] = static_cast<float>(sqlite3_column_double(all.s, 2));
                break;
            default: {
                auto* t = reinterpret_cast<const char*>(sqlite3_column_text(all.s, 2));
                values_[key] = std::string(t ? t : "");
            }
        }
    }
    return rc == SQLITE_DONE;
}

void KeyValueStore::write(const std::string& key, const Value& v) {
    values_[key] = v;
    if (!db_) return;
    Stmt put(db_, "INSERT OR REPLACE INTO kv(key, kind, value) VALUES(?1, ?2, ?3)");
    if (!put.s) {
        logError(std::string("store: ") + sqlite3_errmsg(db_));
        return;
    }
    sqlite3_bind_text(put.s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    // For 1.5f the index is 1, so the row is written with kind 1 and a double, and readValues()
    // narrows it back to float.
    sqlite3_bind_int(put.s, 2, static_cast<int>(v.index()));
    if (auto* i = std::get_if<int>(&v)) sqlite3_bind_int(put.s, 3, *i);
    if (auto* f = std::get_if<float>(&v)) sqlite3_bind_double(put.s, 3, *f);
    if (auto* s = std::get_if<std::string>(&v))
        sqlite3_bind_text(put.s, 3, s->c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(put.s) != SQLITE_DONE)
        logError("store: writing " + key + " failed: " + sqlite3_errmsg(db_));
}

int KeyValueStore::getInt(const std::string& key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    auto* v = std::get_if<int>(&it->second);
    return v ? *v : def;
}

float KeyValueStore::getFloat(const std::string& key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    auto* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

std::string KeyValueStore::getString(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : def;
}

void KeyValueStore::setInt(const std::string& key, int v) {
    write(key, v);
}
void KeyValueStore::setFloat(const std::string& key, float v) {
    write(key, v);
}
void KeyValueStore::setString(const std::string& key, const std::string& v) {
    write(key, v);
}
bool KeyValueStore::hasKey(const std::string& key) const {
    return values_.count(key) > 0;
}

void KeyValueStore::deleteKey(const std::string& key) {
    values_.erase(key);
    if (!db_) return;
    Stmt del(db_, "DELETE FROM kv WHERE key = ?1");
    if (!del.s) return;
    sqlite3_bind_text(del.s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(del.s);
}

void KeyValueStore::deleteAll() {
    values_.clear();
    if (db_) sqlite3_exec(db_, "DELETE FROM kv", nullptr, nullptr, nullptr);
}

}  // namespace xq
