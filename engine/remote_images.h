// Images named by an http(s) address (a player's avatar): fetched through the HTTP service,
// decoded on a worker, kept on disk by address in a cache folder, and held decoded (a renderer
// that starts over makes its textures again from them). A failed fetch or a body that is no image
// logs one line and is not tried again in this run.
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

class RemoteImages {
public:
    struct Image {
        int w = 0, h = 0;
        std::vector<uint32_t> argb;  // row by row, 0xAARRGGBB
    };
    enum class State { Unknown, Loading, Ready, Failed };

    RemoteImages(Engine& engine, std::filesystem::path cacheDir, double timeoutSeconds = 10);

    static bool isAddress(std::string_view name);
    // The image once it has arrived; the first ask starts loading it (from the disk cache, else
    // over HTTP). Null while loading and after a failure.
    const Image* find(const std::string& url);
    State state(const std::string& url) const;
    // Loads under way (transfers and decodes).
    int pending() const { return pending_; }
    // The most download threads held at once.
    int peakThreads() const { return http_ ? http_->peakThreads() : 0; }
    // The file in cacheDir that keeps the image of an address.
    static std::filesystem::path cacheFile(const std::filesystem::path& cacheDir,
                                           const std::string& url);

private:
    struct Entry {
        State state = State::Unknown;
        std::shared_ptr<Image> image;
    };
    void fetch(const std::string& url);
    void decode(const std::string& url, std::shared_ptr<std::string> bytes, bool fromCache);
    void fail(const std::string& url, const std::string& why);

    Engine& engine_;
    std::filesystem::path dir_;
    double timeout_;
    std::unique_ptr<HttpService> http_;
    std::map<std::string, Entry> entries_;
    int pending_ = 0;
};

// Decodes PNG, JPEG and the other formats of SDL_image; false when bytes are no image.
bool decodeImage(const std::string& bytes, RemoteImages::Image& out);

}  // namespace xq
