#pragma once
// The record answers of recent reads, by uid, so that a read of a player whose record has not
// changed is answered without the store. An entry holds the answer's text, the day it was made
// for (the sign-in calendar turns with the day) and the hashes of the session tokens the store
// has accepted for that uid; any other token goes to the store, which checks it.
//
// A write to a player forgets its entry once the write has committed and before it is answered,
// so a read after an acknowledged grant never sees the record from before it. A read that began
// before such a write may not store what it read: it takes a ticket before its transaction, and
// put() refuses the answer if the uid's shard was written to since.
//
// Only for a process that is its database's only writer: `stillValid` is asked on every hit and,
// once it says no (another server has used the database), the cache empties and stays off.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace xqs {

class RecordCache {
public:
    explicit RecordCache(std::function<bool()> stillValid, size_t maxEntries = 20000);

    // The answer for uid if one is kept for this day and token.
    std::shared_ptr<const std::string> find(const std::string& uid, const std::string& tokenHash,
                                            int64_t day);
    // Taken before the read's transaction begins.
    uint64_t ticket(const std::string& uid);
    // Keeps the answer a read made, unless its uid was written to since the ticket.
    void put(const std::string& uid, uint64_t ticket, const std::string& tokenHash, int64_t day,
             const std::string& text);
    // After a write to uid has committed (or failed), before it is answered.
    void forget(const std::string& uid);

private:
    struct Entry {
        std::shared_ptr<const std::string> text;
        int64_t day = 0;
        std::vector<std::string> tokenHashes;  // accepted by the store for this uid
    };
    struct Shard {
        std::mutex mutex;
        uint64_t writes = 0;  // forget() calls on this shard's uids
        std::unordered_map<std::string, Entry> entries;
    };
    static constexpr size_t SHARDS = 64;

    Shard& shardOf(const std::string& uid);
    bool on();

    std::function<bool()> stillValid_;
    const size_t maxPerShard_;
    std::atomic<bool> off_{false};
    Shard shards_[SHARDS];
};

// Whether this process has been its database's only server since it started: every server of a
// SQLite file holds a shared lock on a file beside it and counts itself in that file when it
// starts. Alone at the start and the count unchanged since: alone still.
class SoleServer {
public:
    // Never alone when the file cannot be opened or locked.
    explicit SoleServer(const std::string& lockPath);
    ~SoleServer();
    SoleServer(const SoleServer&) = delete;
    SoleServer& operator=(const SoleServer&) = delete;

    bool alone() const;

private:
    int fd_ = -1;
    bool aloneAtStart_ = false;
    uint64_t* count_ = nullptr;  // in the mapped file
    uint64_t mine_ = 0;          // the count this server left there
};

}  // namespace xqs
