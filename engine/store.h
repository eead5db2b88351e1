// Persistent key/value store of ints, floats and strings. Values live in memory; every write
// goes straight through to an SQLite file, so a crash loses nothing that was stored. A file
// that cannot be opened as a store is moved aside (a log line says where) and a fresh store is
// started with the values that could still be read from it. Main thread only.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <variant>

struct sqlite3;

namespace xq {

class KeyValueStore {
public:
    explicit KeyValueStore(std::filesystem::path file);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // A value stored under another type reads as the default.
    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0) const;
    std::string getString(const std::string& key, const std::string& def = "") const;
    void setInt(const std::string& key, int v);
    void setFloat(const std::string& key, float v);
    void setString(const std::string& key, const std::string& v);
    bool hasKey(const std::string& key) const;
    void deleteKey(const std::string& key);
    void deleteAll();

    const std::filesystem::path& file() const { return file_; }
    // Where a corrupt file was moved, empty when the file opened cleanly.
    const std::filesystem::path& movedAside() const { return movedAside_; }

private:
    using Value = std::variant<int, float, std::string>;
    bool open();
    // Reads every row into values_; false when the table could not be read to its end (the
    // rows before the failure are kept).
    bool readValues();
    void closeDb();
    void write(const std::string& key, const Value& v);
    std::filesystem::path file_, movedAside_;
    sqlite3* db_ = nullptr;
    std::map<std::string, Value> values_;
};

}  // namespace xq
