#include "server/record_cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace xqs {

namespace {

// The tokens kept per uid: a player signs in from a few devices at most.
constexpr size_t TOKENS_PER_ENTRY = 8;

}  // namespace

RecordCache::RecordCache(std::function<bool()> stillValid, size_t maxEntries)
    : stillValid_(std::move(stillValid)), maxPerShard_(std::max<size_t>(1, maxEntries / SHARDS)) {}

RecordCache::Shard& RecordCache::shardOf(const std::string& uid) {
    return shards_[std::hash<std::string>{}(uid) % SHARDS];
}

bool RecordCache::on() {
    if (off_.load(std::memory_order_acquire)) return false;
    if (stillValid_()) return true;
    // Set before the shards empty: a put() that comes after a shard is emptied sees it.
    off_.store(true, std::memory_order_release);
    for (Shard& s : shards_) {
        std::lock_guard shardLock(s.mutex);
        s.entries.clear();
    }
    return false;
}

std::shared_ptr<const std::string> RecordCache::find(const std::string& uid,
                                                     const std::string& tokenHash, int64_t day) {
    if (!on()) return nullptr;
    Shard& s = shardOf(uid);
    std::lock_guard lock(s.mutex);
    auto it = s.entries.find(uid);
    if (it == s.entries.end() || it->second.day != day) return nullptr;
    const auto& hashes = it->second.tokenHashes;
    if (std::find(hashes.begin(), hashes.end(), tokenHash) == hashes.end()) return nullptr;
    return it->second.text;
}

uint64_t RecordCache::ticket(const std::string& uid) {
    Shard& s = shardOf(uid);
    std::lock_guard lock(s.mutex);
    return s.writes;
}

void RecordCache::put(const std::string& uid, uint64_t ticket, const std::string& tokenHash,
                      int64_t day, const std::string& text) {
    Shard& s = shardOf(uid);
    std::lock_guard lock(s.mutex);
    if (s.writes != ticket || off_.load(std::memory_order_acquire)) return;
    auto it = s.entries.find(uid);
    if (it == s.entries.end()) {
        // Full: any entry makes room; it is read again from the store when next asked for.
        if (s.entries.size() >= maxPerShard_) s.entries.erase(s.entries.begin());
        it = s.entries.try_emplace(uid).first;
    }
    Entry& e = it->second;
    if (!e.text || *e.text != text || e.day != day) {
        e.text = std::make_shared<const std::string>(text);
        e.day = day;
    }
    if (std::find(e.tokenHashes.begin(), e.tokenHashes.end(), tokenHash) == e.tokenHashes.end()) {
        if (e.tokenHashes.size() >= TOKENS_PER_ENTRY) e.tokenHashes.erase(e.tokenHashes.begin());
        e.tokenHashes.push_back(tokenHash);
    }
}

void RecordCache::forget(const std::string& uid) {
    Shard& s = shardOf(uid);
    std::lock_guard lock(s.mutex);
    ++s.writes;
    s.entries.erase(uid);
}

namespace {

// The count of servers that have started on the database, and the byte each running server
// holds a shared lock on.
constexpr off_t COUNT_AT = 0;
constexpr off_t PRESENCE_AT = 64;

bool lockRange(int fd, short type, off_t start, off_t len, bool wait) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = start;
    l.l_len = len;
    return fcntl(fd, wait ? F_SETLKW : F_SETLK, &l) == 0;
}

bool readCount(int fd, uint64_t& out) {
    out = 0;
    ssize_t n = pread(fd, &out, sizeof out, COUNT_AT);
    return n == 0 || n == static_cast<ssize_t>(sizeof out);
}

}  // namespace

SoleServer::SoleServer(const std::string& lockPath) {
    fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0 || !lockRange(fd_, F_RDLCK, PRESENCE_AT, 1, false)) return;
    // Counted first, then looked for others: of two servers starting together, the one that
    // sees no other has counted itself before the other counts itself, and so sees that count.
    if (!lockRange(fd_, F_WRLCK, COUNT_AT, sizeof count_, true)) return;
    uint64_t seen = 0;
    bool counted = readCount(fd_, seen);
    if (counted) {
        count_ = seen + 1;
        counted =
            pwrite(fd_, &count_, sizeof count_, COUNT_AT) == static_cast<ssize_t>(sizeof count_);
    }
    lockRange(fd_, F_UNLCK, COUNT_AT, sizeof count_, false);
    if (!counted) return;
    // A POSIX lock never conflicts with its own process's: what is found is another server's.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = PRESENCE_AT;
    probe.l_len = 1;
    if (fcntl(fd_, F_GETLK, &probe) != 0) return;
    aloneAtStart_ = probe.l_type == F_UNLCK;
}

SoleServer::~SoleServer() {
    if (fd_ >= 0) close(fd_);
}

bool SoleServer::alone() const {
    if (!aloneAtStart_) return false;
    uint64_t now = 0;
    return readCount(fd_, now) && now == count_;
}

}  // namespace xqs
