/*
 * Answers GET requests with files from one folder, preferring a packed copy the client takes.
 * serve() checks the path's text before it touches the disk, picks the copy to send, and answers
 * with 304 when the client already holds it. An empty result means there is nothing to send from
 * here and leaves the answer to the caller. File contents are not kept in memory, so a changed
 * file is seen at the next request.
 */
#include "server/static_files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace xqs {

namespace {

// Only the plain names a build holds: no escapes, no hidden files, no way out of the folder.
bool plainPath(std::string_view path) {
    if (path.empty() || path.front() != '/') return false;
    size_t start = 1;
    // The <= lets a trailing slash yield one last empty part, which is refused: "/a/" fails, and
    // so does "/" alone. A part such as ".." falls to the test for a leading dot.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part.empty() || part.front() == '.') return false;
        for (char c : part) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-' || c == '_';
            if (!ok) return false;
        }
        start = end + 1;
    }
    return true;
}

// Whether the client's Accept-Encoding takes coding ("br", "gzip").
bool takes(const Request& req, std::string_view coding) {
    const std::string* accepted = req.header("accept-encoding");
    if (!accepted) return false;
    size_t at = accepted->find(coding);
    if (at == std::string::npos) return false;
    // "gzip;q=0" says no.
    std::string_view rest = std::string_view(*accepted).substr(at + coding.size());
    size_t q = rest.find_first_not_of(' ');
    return !(q != std::string_view::npos && rest.substr(q).rfind(";q=0", 0) == 0 &&
             rest.substr(q).rfind(";q=0.", 0) != 0);
}

std::optional<std::string> readWhole(const std::filesystem::path& file) {
    // Binary mode keeps the bytes as they are on every platform.
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Size, write time and coding make the tag, such as "1200-987-br"; the coding keeps the tags of
// the packed copies and the plain file apart.
std::string etagOf(const std::filesystem::path& file, const std::string& coding) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    auto time = std::filesystem::last_write_time(file, ec).time_since_epoch().count();
    std::string tag = "\"";
    tag.append(std::to_string(size)).append("-").append(std::to_string(time));
    if (!coding.empty()) tag.append("-").append(coding);
    return tag.append("\"");
}

}  // namespace

StaticFiles::StaticFiles(std::filesystem::path root) : root_(std::move(root)) {
    std::error_code ec;
    // The error_code form returns false instead of throwing, so a missing folder also ends in the
    // message below.
    if (!std::filesystem::is_directory(root_, ec))
        throw std::runtime_error("the web folder " + root_.string() + " is not a folder");
}

const char* StaticFiles::contentType(const std::string& name) {
    static constexpr std::pair<std::string_view, const char*> TYPES[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".json", "application/json; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".otf", "font/otf"},
        {".ttf", "font/ttf"},
        {".gz", "application/gzip"},
        {".br", "application/octet-stream"},
    };
    std::string_view n(name);
    // Endings are matched with their case, so "/A.PNG" gets the type for unknown files.
    for (auto& [ending, type] : TYPES)
        if (n.size() > ending.size() && n.substr(n.size() - ending.size()) == ending) return type;
    return "application/octet-stream";
}

std::optional<Reply> StaticFiles::serve(const Request& req) const {
    // plainPath refuses a bare "/", so the start page has to be put in its place first.
    const std::string path = req.path == "/" ? "/index.html" : req.path;
    if (!plainPath(path)) return std::nullopt;
    // The leading slash must go: joining an absolute path would replace root_ instead of extending
    // it.
    const std::filesystem::path file = root_ / path.substr(1);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    Reply reply;
    // Asked only once the file is known to exist, so a POST to an unknown path gives nullopt
    // rather than 405. The body stays empty; the route table's serve() puts its JSON refusal
    // there.
    if (req.method != "GET") {
        reply.status = 405;
        return reply;
    }
    // The smallest packed copy the client takes: Brotli, then gzip, then the file itself.
    std::filesystem::path sent = file;
    std::string coding;
    // For "/app.js" this looks for app.js.br, then app.js.gz beside it; the first that is both
    // accepted and present wins.
    for (auto [name, ending] : {std::pair{"br", ".br"}, std::pair{"gzip", ".gz"}}) {
        std::filesystem::path packed = file;
        packed += ending;
        if (takes(req, name) && std::filesystem::is_regular_file(packed, ec)) {
            sent = packed, coding = name;
            break;
        }
    }
    // Taken from the requested name, not the packed one: app.js.gz sent for "/app.js" is still
    // JavaScript, and Content-Encoding tells of the packing.
    reply.contentType = contentType(path);
    // The opener and embedder policies together make the page cross-origin isolated, which
    // browsers require for SharedArrayBuffer. "no-cache" lets a browser keep the file but has it
    // ask again each time, which the ETag makes cheap. Vary stops a shared cache from giving a
    // packed copy to a client that did not ask for one.
    reply.headers = {
        {"Cross-Origin-Opener-Policy", "same-origin"},
        {"Cross-Origin-Embedder-Policy", "require-corp"},
        {"Cross-Origin-Resource-Policy", "same-origin"},
        {"X-Content-Type-Options", "nosniff"},
        {"Cache-Control", "no-cache"},
        {"Vary", "Accept-Encoding"},
    };
    const std::string etag = etagOf(sent, coding);
    reply.headers.emplace_back("ETag", etag);
    if (!coding.empty()) reply.headers.emplace_back("Content-Encoding", coding);
    // Compared as one exact text; a header in another form simply gets the whole body.
    const std::string* known = req.header("if-none-match");
    if (known && *known == etag) {
        reply.status = 304;
        return reply;
    }
    // The file may vanish between the check above and this read; that too counts as not found.
    auto body = readWhole(sent);
    if (!body) return std::nullopt;
    reply.body = std::move(*body);
    return reply;
}

}  // namespace xqs
