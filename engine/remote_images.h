// Images named by an http(s) address (a player's avatar): fetched through the HTTP service,
// decoded on a worker, kept on disk by address in a cache folder, and held decoded (a renderer
// that starts over makes its textures again from them). A failed fetch or a body that is no image
// logs one line and is not tried again in this run. Both copies are bounded: past a size the
// least recently used go (from memory: loaded again from disk when asked for), and an image
// older than a set age is fetched again while the old one stays shown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/http.h"

namespace xq {

class Engine;
class Settings;

class RemoteImages {
public:
    struct Limits {
        size_t memoryBytes = 16u << 20;    // decoded pixels held
        uintmax_t diskBytes = 32u << 20;   // files kept in the cache folder
        double maxAgeSeconds = 7 * 86400;  // an image fetched longer ago is fetched again
        // "image_memory_mb", "image_cache_mb", "image_max_age_hours"; a bad value keeps the
        // default with a log line.
        static Limits from(const Settings& settings);
    };
    struct Image {
        int w = 0, h = 0;
        std::vector<uint32_t> argb;  // row by row, 0xAARRGGBB
    };
    enum class State { Unknown, Loading, Ready, Failed };

    RemoteImages(Engine& engine, std::filesystem::path cacheDir, double timeoutSeconds = 10);
    void setLimits(const Limits& limits) { limits_ = limits; }
    const Limits& limits() const { return limits_; }

    static bool isAddress(std::string_view name);
    // The image once it has arrived; the first ask starts loading it (from the disk cache, else
    // over HTTP). Null while loading and after a failure.
    const Image* find(const std::string& url);
    State state(const std::string& url) const;
    // Loads under way (transfers and decodes, refreshes included).
    int pending() const { return pending_; }
    // Decoded bytes held.
    size_t bytes() const { return bytes_; }
    // Counts the images replaced by a fresher copy: a texture made before may be stale.
    uint64_t revision() const { return revision_; }
    // The most download threads held at once.
    int peakThreads() const { return http_ ? http_->peakThreads() : 0; }
    // The file in cacheDir that keeps the image of an address.
    static std::filesystem::path cacheFile(const std::filesystem::path& cacheDir,
                                           const std::string& url);

private:
    struct Entry {
        State state = State::Unknown;
        std::shared_ptr<Image> image;
        uint64_t used = 0;     // the ask count when last asked for
        double fetchedAt = 0;  // seconds of the system clock
        bool refreshing = false, refreshed = false;
    };
    void fetch(const std::string& url);
    void decode(const std::string& url, std::shared_ptr<std::string> bytes, bool fromCache);
    void fail(const std::string& url, const std::string& why);
    // Lets go of the least recently used images past the memory bound, keeping keep.
    void trimMemory(const std::string& keep);

    Engine& engine_;
    std::filesystem::path dir_;
    double timeout_;
    std::unique_ptr<HttpService> http_;
    std::map<std::string, Entry> entries_;
    Limits limits_;
    int pending_ = 0;
    size_t bytes_ = 0;
    uint64_t asks_ = 0, revision_ = 0;
};

// Removes the least recently used files of the cache folder (by the access time the cache
// sets when it reads one) until they take at most maxBytes, never keep.
void trimImageCache(const std::filesystem::path& dir, uintmax_t maxBytes,
                    const std::filesystem::path& keep = {});

// Decodes PNG, JPEG and the other formats of SDL_image; false when bytes are no image.
bool decodeImage(const std::string& bytes, RemoteImages::Image& out);

}  // namespace xq
