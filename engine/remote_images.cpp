/*
 * Turns an image address into decoded pixels. The first find() starts a load: decode() from the
 * disk file when there is one, else fetch(), whose body goes to decode() as well. decode() reads,
 * decodes and writes the file in a worker job, and its second lambda settles the entry as Ready,
 * calls fail(), or goes back to fetch() when the file was damaged. pending_ counts an address
 * once, from that first ask until it is Ready or Failed.
 */
#include "engine/remote_images.h"

#include <SDL2/SDL_image.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/engine.h"
#include "engine/log.h"

namespace xq {

namespace {

// FNV-1a: a stable name for an address (std::hash may differ between builds).
std::string addressKey(const std::string& url) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : url) h = (h ^ c) * 1099511628211ull;
    // Sixteen zero-padded hex digits and the terminator fill the 17 chars, so every name has the
    // same length.
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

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
    // The 1 makes SDL_image close rw, on failure too, so it is not freed here. rw reads from bytes
    // without copying, so bytes must outlive this call.
    SDL_Surface* raw = IMG_Load_RW(rw, 1);
    if (!raw) return false;
    // One fixed format lets each pixel be copied as a whole uint32_t, whatever the source held.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!s) return false;
    out.w = s->w, out.h = s->h;
    out.argb.resize(static_cast<size_t>(s->w) * s->h);
    // Rows are copied one by one because pitch, the surface's row length in bytes, may exceed w *
    // 4. With w = 100, row 2 lands at pixel 200 of argb but is read from byte 2 * pitch.
    for (int y = 0; y < s->h; ++y)
        std::memcpy(out.argb.data() + static_cast<size_t>(y) * s->w,
                    static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                    static_cast<size_t>(s->w) * 4);
    SDL_FreeSurface(s);
    return out.w > 0 && out.h > 0;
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

RemoteImages::State RemoteImages::state(const std::string& url) const {
    // Looks up without adding an entry, unlike find().
    auto it = entries_.find(url);
    return it == entries_.end() ? State::Unknown : it->second.state;
}

const RemoteImages::Image* RemoteImages::find(const std::string& url) {
    Entry& e = entries_[url];
    if (e.state == State::Unknown) {
        // Set before the load starts, so later asks see Loading and start no second one.
        e.state = State::Loading;
        ++pending_;
        // With ec a file system error reads as no cached file and leads to fetch() instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(cacheFile(dir_, url), ec)) {
            decode(url, nullptr, true);
        } else {
            fetch(url);
        }
    }
    return e.state == State::Ready && e.image ? e.image.get() : nullptr;
}

void RemoteImages::fetch(const std::string& url) {
    // Made at the first fetch, so a run served wholly from disk creates no service. Its callbacks
    // go through the main queue.
    if (!http_) {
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
    // Worked out here so that the worker lambda holds only copies and touches no member of this
    // object.
    std::filesystem::path file = cacheFile(dir_, url);
    engine_.workers().run<Result>(
        engine_.root(),
        [bytes, file, fromCache]() -> Result {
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
                // Errors while storing are ignored: the decoded image is returned anyway, and only
                // the cached copy is lost.
                std::filesystem::create_directories(file.parent_path(), ec);
                std::filesystem::path tmp = file;
                tmp += ".part";
                std::ofstream out(tmp, std::ios::binary);
                out.write(b->data(), static_cast<std::streamsize>(b->size()));
                // Closing flushes the last bytes, so the test of out below also catches a write
                // that fails late.
                out.close();
                if (out) std::filesystem::rename(tmp, file, ec);
                if (!out || ec) std::filesystem::remove(tmp, ec);
            }
            return {img, fromCache};
        },
        [this, url](Result r) {
            // The entry stays Loading and pending_ is left alone, since the load goes on over
            // HTTP. That second pass has fromCache false, so it cannot come back here.
            if (!r.image && r.fromCache) {
                fetch(url);
                return;
            }
            if (!r.image) {
                fail(url, "not an image");
                return;
            }
            Entry& e = entries_[url];
            e.state = State::Ready;
            e.image = r.image;
            --pending_;
            // The arrival changes no node, so nothing else here would ask for the frame that shows
            // it.
            engine_.requestRedraw();
        });
}

void RemoteImages::fail(const std::string& url, const std::string& why) {
    // find() starts loads only from Unknown, so Failed is final for this object.
    entries_[url].state = State::Failed;
    --pending_;
    logWarning("images: " + url + ": " + why + "; the fallback sprite stays");
}

}  // namespace xq
