/*
 * Serves images by address: find() returns the decoded pixels when they are held and otherwise
 * starts one load, whose result a later call sees. A load goes from find() to decode() when a
 * cache file exists, else through fetch() and then decode(). A damaged cache file sends decode()
 * back to fetch(). find() raises pending_ once per load, and the load's last step, either
 * decode()'s completion or fail(), lowers it once. The worker part of decode() gets copies of what
 * it needs and leaves entries_ and the counters alone, as they have no lock.
 */
#include "engine/remote_images.h"

#include <SDL2/SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings.h"

namespace xq {

namespace {

// FNV-1a: a stable name for an address (std::hash may differ between builds).
std::string addressKey(const std::string& url) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : url) h = (h ^ c) * 1099511628211ull;
    // Sixteen hex digits and the closing NUL.
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

double wallNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The cache marks a file used by its access time (set by hand: mounts may not keep it).
void touchAccess(const std::filesystem::path& f) {
    // The modification time must stay as it is: find() reads it back as the time the image was
    // fetched, so touching it would make a stale image look fresh.
    const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    utimensat(AT_FDCWD, f.c_str(), times, 0);
}

size_t imageBytes(const RemoteImages::Image& i) {
    return i.argb.size() * sizeof(uint32_t);
}

// Null when the file cannot be opened; an empty file gives an empty string, which decodeImage()
// refuses.
std::shared_ptr<std::string> readFile(const std::filesystem::path& f) {
    std::ifstream in(f, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream s;
    s << in.rdbuf();
    return std::make_shared<std::string>(s.str());
}

}  // namespace

bool decodeImage(const std::string& bytes, RemoteImages::Image& out) {
    if (bytes.empty()) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return false;
    // The 1 hands rw over to be closed, on failure as well.
    SDL_Surface* raw = IMG_Load_RW(rw, 1);
    if (!raw) return false;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!s) return false;
    out.w = s->w, out.h = s->h;
    out.argb.resize(static_cast<size_t>(s->w) * s->h);
    // Copied row by row because a surface's pitch may be wider than its w * 4 bytes of pixels.
    for (int y = 0; y < s->h; ++y)
        std::memcpy(out.argb.data() + static_cast<size_t>(y) * s->w,
                    static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                    static_cast<size_t>(s->w) * 4);
    SDL_FreeSurface(s);
    return out.w > 0 && out.h > 0;
}

RemoteImages::Limits RemoteImages::Limits::from(const Settings& settings) {
    Limits l;
    // The whole text has to be a number in (0, 1e6]: "16MB" stops at the M and an empty text
    // consumes nothing and yields 0, so both get the default. Writing !(v > 0) turns away NaN too.
    const auto positive = [&](const std::string& key, double def) {
        auto text = settings.find(key);
        if (!text) return def;
        char* end = nullptr;
        const double v = std::strtod(text->c_str(), &end);
        if (end != text->c_str() + text->size() || !(v > 0) || v > 1e6) {
            logWarning("setting " + key + " = \"" + *text + "\" is not a positive number; using " +
                       std::to_string(def));
            return def;
        }
        return v;
    };
    constexpr double kMB = 1 << 20;
    // The default passes through the setting's unit and back: 16777216 bytes are 16 MB, and a
    // setting of "0.5" gives 524288 bytes.
    l.memoryBytes = static_cast<size_t>(positive("image_memory_mb", l.memoryBytes / kMB) * kMB);
    l.diskBytes = static_cast<uintmax_t>(positive("image_cache_mb", l.diskBytes / kMB) * kMB);
    l.maxAgeSeconds = positive("image_max_age_hours", l.maxAgeSeconds / 3600) * 3600;
    return l;
}

void trimImageCache(const std::filesystem::path& dir, uintmax_t maxBytes,
                    const std::filesystem::path& keep) {
    struct File {
        std::filesystem::path path;
        uintmax_t size;
        timespec used;
    };
    std::vector<File> files;
    uintmax_t total = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        struct stat st {};
        // Other names are neither counted nor removed, among them the ".part" files still being
        // written.
        if (it->path().extension() != ".img" || ::stat(it->path().c_str(), &st) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        files.push_back({it->path(), static_cast<uintmax_t>(st.st_size), st.st_atim});
        total += static_cast<uintmax_t>(st.st_size);
    }
    if (total <= maxBytes) return;
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) {
        return a.used.tv_sec != b.used.tv_sec ? a.used.tv_sec < b.used.tv_sec
                                              : a.used.tv_nsec < b.used.tv_nsec;
    });
    // Oldest first. The size of keep stays in total though it is skipped: with a bound of 32 and
    // sizes 10, 20 and 15 (keep), 45 falls to 35 and then to 15. A keep larger than the bound
    // leaves the folder over it. Paths are compared as spelled, so keep must be built on the same
    // dir.
    for (const File& f : files) {
        if (total <= maxBytes) break;
        if (f.path == keep) continue;
        // A file that could not be removed still counts, so the next one is tried.
        if (std::filesystem::remove(f.path, ec)) total -= f.size;
    }
}

RemoteImages::RemoteImages(Engine& engine, std::filesystem::path cacheDir, double timeoutSeconds)
    : engine_(engine), dir_(std::move(cacheDir)), timeout_(timeoutSeconds) {}

bool RemoteImages::isAddress(std::string_view name) {
    return name.rfind("http://", 0) == 0 || name.rfind("https://", 0) == 0;
}

std::filesystem::path RemoteImages::cacheFile(const std::filesystem::path& cacheDir,
                                              const std::string& url) {
    return cacheDir / (addressKey(url) + ".img");
}

// Unlike find(), adds no entry and starts no load.
RemoteImages::State RemoteImages::state(const std::string& url) const {
    auto it = entries_.find(url);
    return it == entries_.end() ? State::Unknown : it->second.state;
}

// A failed entry matches neither branch and gives null again without a retry. During a refresh the
// state stays Ready, so the old pixels are still returned. The pointer is borrowed: a later
// refresh or trimMemory() may free the image, so ask again rather than keep it.
const RemoteImages::Image* RemoteImages::find(const std::string& url) {
    Entry& e = entries_[url];
    e.used = ++asks_;
    if (e.state == State::Unknown) {
        e.state = State::Loading;
        ++pending_;
        struct stat st {};
        if (::stat(cacheFile(dir_, url).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            e.fetchedAt = static_cast<double>(st.st_mtim.tv_sec);
            decode(url, nullptr, true);
        } else {
            fetch(url);
        }
    } else if (e.state == State::Ready && !e.refreshed &&
               wallNow() - e.fetchedAt > limits_.maxAgeSeconds) {
        // Stale: fetched again once in this run, the kept copy shown until the new one is in.
        e.refreshing = e.refreshed = true;
        ++pending_;
        fetch(url);
    }
    return e.state == State::Ready && e.image ? e.image.get() : nullptr;
}

// Runs when an image arrives, so a lower limit takes hold only then. With a 16 MB bound and 1024 x
// 1024 images of 4 MB each, the fifth brings 20 MB and one goes. Entries being refreshed are
// passed over because their old copy is still shown; when nothing else is left, the total stays
// above the bound.
void RemoteImages::trimMemory(const std::string& keep) {
    while (bytes_ > limits_.memoryBytes) {
        Entry* oldest = nullptr;
        for (auto& [url, e] : entries_)
            if (url != keep && e.state == State::Ready && e.image && !e.refreshing &&
                (!oldest || e.used < oldest->used))
                oldest = &e;
        if (!oldest) return;
        bytes_ -= imageBytes(*oldest->image);
        oldest->image.reset();
        oldest->state = State::Unknown;  // asked for again: loaded from disk
    }
}

void RemoteImages::fetch(const std::string& url) {
    if (!http_) {
        // Results go through the main queue because the callbacks change entries_ and pending_
        // without a lock.
        MainQueue* queue = &engine_.mainQueue();
        http_ = std::make_unique<HttpService>(
            [queue](std::function<void()> fn) { queue->post(std::move(fn)); });
    }
    HttpService::Callbacks cb;
    cb.success = [this, url](const std::string& body) {
        decode(url, std::make_shared<std::string>(body), false);
    };
    cb.error = [this, url](const std::string& why) { fail(url, why); };
    cb.timeout = [this, url] { fail(url, "timed out"); };
    http_->get(url, {}, timeout_, std::move(cb));
}

void RemoteImages::decode(const std::string& url, std::shared_ptr<std::string> bytes,
                          bool fromCache) {
    struct Result {
        std::shared_ptr<Image> image;
        bool fromCache = false;
    };
    // Path and limit are taken here, before the worker starts, so it never reads the members.
    std::filesystem::path file = cacheFile(dir_, url);
    const uintmax_t diskBytes = limits_.diskBytes;
    engine_.workers().run<Result>(
        engine_.root(),
        [bytes, file, fromCache, diskBytes]() -> Result {
            std::shared_ptr<std::string> b = fromCache ? readFile(file) : bytes;
            auto img = std::make_shared<Image>();
            bool decoded = b && decodeImage(*b, *img);
            SDL_TLSCleanup();  // SDL's error text of this thread, which SDL does not own
            if (!decoded) {
                std::error_code ec;
                if (fromCache) std::filesystem::remove(file, ec);  // damaged: fetch it again
                return {nullptr, fromCache};
            }
            if (!fromCache) {
                // Written aside and renamed, so a crash never leaves half a file behind.
                std::error_code ec;
                std::filesystem::create_directories(file.parent_path(), ec);
                std::filesystem::path tmp = file;
                tmp += ".part";
                std::ofstream out(tmp, std::ios::binary);
                out.write(b->data(), static_cast<std::streamsize>(b->size()));
                // Closed before the check, since a failed flush shows up only then. A failed write
                // costs just the cache file; the decoded image is still delivered.
                out.close();
                if (out) std::filesystem::rename(tmp, file, ec);
                if (!out || ec) std::filesystem::remove(tmp, ec);
                trimImageCache(file.parent_path(), diskBytes, file);
            } else {
                touchAccess(file);
            }
            return {img, fromCache};
        },
        [this, url](Result r) {
            // The load goes on over HTTP and pending_ is left alone, as this is still the same
            // load.
            if (!r.image && r.fromCache) {
                fetch(url);
                return;
            }
            if (!r.image) {
                fail(url, "not an image");
                return;
            }
            Entry& e = entries_[url];
            // On a refresh the old copy is still counted, and its size has to come off before the
            // image is replaced.
            if (e.image) bytes_ -= imageBytes(*e.image);
            if (std::exchange(e.refreshing, false)) ++revision_;
            // An image from disk keeps the file time that find() put here.
            if (!r.fromCache) e.fetchedAt = wallNow();
            e.state = State::Ready;
            e.image = r.image;
            bytes_ += imageBytes(*e.image);
            --pending_;
            // The new image is exempt, or one larger than the bound would be dropped at once and
            // loaded again at every ask.
            trimMemory(url);
            engine_.requestRedraw();
        });
}

void RemoteImages::fail(const std::string& url, const std::string& why) {
    Entry& e = entries_[url];
    --pending_;
    // A failed refresh leaves the state Ready, and refreshed stays set, so it is not attempted
    // again.
    if (std::exchange(e.refreshing, false)) {
        logWarning("images: " + url + ": " + why + "; the kept copy stays");
        return;
    }
    e.state = State::Failed;
    logWarning("images: " + url + ": " + why + "; the fallback sprite stays");
}

}  // namespace xq
