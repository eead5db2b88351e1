#pragma once
// The web build of the game, served from the server's own origin so that the page's requests
// need no CORS: the files under one folder by their path ("/" is index.html). Every answer
// carries the headers that make the page cross-origin isolated (its threads share memory), the
// type by extension, FILE.br or FILE.gz in place of FILE when the client takes Brotli or gzip
// (the smaller first), and an ETag: the
// build's names carry no hash, so the browser keeps a copy but asks before it uses it.

#include <filesystem>
#include <optional>

#include "server/request.h"

namespace xqs {

class StaticFiles {
public:
    // Throws std::runtime_error when root is not a folder.
    explicit StaticFiles(std::filesystem::path root);

    // The file's answer (200, 304 for a copy the client still has, 405 for a method other than
    // GET), or nothing when the path names no file of the build.
    std::optional<Reply> serve(const Request& req) const;

    // The type of a file by its name's ending; application/octet-stream for any other.
    static const char* contentType(const std::string& name);

private:
    std::filesystem::path root_;
};

}  // namespace xqs
