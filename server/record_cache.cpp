#include "server/record_cache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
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
// holds a shared lock on. The file is one page, mapped: reading the count is a load, not a
// system call, and sees another process's write at once (the same page).
constexpr off_t COUNT_AT = 0;
constexpr off_t PRESENCE_AT = 64;
constexpr size_t FILE_BYTES = 4096;

bool lockRange(int fd, short type, off_t start, off_t len, bool wait) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = start;
    l.l_len = len;
    return fcntl(fd, wait ? F_SETLKW : F_SETLK, &l) == 0;
}

}  // namespace

SoleServer::SoleServer(const std::string& lockPath) {
    fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0 || !lockRange(fd_, F_RDLCK, PRESENCE_AT, 1, false)) return;
    // Counted first, then looked for others: of two servers starting together, the one that
    // sees no other has counted itself before the other counts itself, and so sees that count.
    if (!lockRange(fd_, F_WRLCK, COUNT_AT, sizeof(uint64_t), true)) return;
    struct stat st {};
    bool counted = fstat(fd_, &st) == 0 && (st.st_size >= static_cast<off_t>(FILE_BYTES) ||
                                            ftruncate(fd_, FILE_BYTES) == 0);
    if (counted) {
        void* map = mmap(nullptr, FILE_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        counted = map != MAP_FAILED;
        if (counted) {
            count_ = static_cast<uint64_t*>(map);
            mine_ = std::atomic_ref<uint64_t>(*count_).load() + 1;
            std::atomic_ref<uint64_t>(*count_).store(mine_);
        }
    }
    lockRange(fd_, F_UNLCK, COUNT_AT, sizeof(uint64_t), false);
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
    if (count_) munmap(count_, FILE_BYTES);
    if (fd_ >= 0) close(fd_);
}

bool SoleServer::alone() const {
    return aloneAtStart_ && std::atomic_ref<uint64_t>(*count_).load() == mine_;
}

}  // namespace xqs
