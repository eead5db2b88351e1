// The server's request handling on any request: the text is
//     METHOD " " TARGET "\n" (HEADER-NAME ": " VALUE "\n")* "\n" BODY
// Query and form body are decoded, and the headers named, as the HTTP layer does it; the route
// table answers through the parameter checks and a real store. Every answer is JSON (but the
// health check's and the static pages'), and none is a 500 (an exception that no check turned into
// a refusal); never a crash. The header value "Bearer $TOKEN" is replaced by the last token the
// server handed out for the request's uid, so that the checks behind the session check are reached
// too.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string_view>

#include "server/clock.h"
#include "server/handlers.h"
#include "server/identity.h"
#include "server/log.h"
#include "server/request.h"
#include "server/routes.h"
#include "server/session.h"
#include "server/store/sqlite_store.h"
#include "tests/fuzz/fuzz_temp_dir.h"

namespace {

struct Server {
    xqs::SqliteStore store{(xqfuzz::tempDir() / "fuzz.db").string()};
    xqs::Clock clock{8, 0};
    xqs::IdentityProvider identity{std::string("fuzz-key")};
    // Wide enough that the fuzzer's registrations are not all refused.
    xqs::RateLimiter strangers{1e9, 1e9};
    xqs::Handlers handlers{store, clock, identity, strangers};
};

// uid -> the last token its registration answered; forgotten now and then to stay small.
std::map<std::string, std::string> tokens;

const std::string* accountOf(const xqs::Request& req) {
    for (const auto& [k, v] : req.params)
        if (k == "uid" || k == "unionid") return &v;
    return nullptr;
}

Server& server() {
    static Server s;
    return s;
}

std::string_view line(std::string_view& text) {
    size_t end = text.find('\n');
    std::string_view l = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    return l;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // OpenSSL sets up its random generator and digests on first use and frees them at exit:
    // set up before the store, they outlive its writer thread and are not counted as leaks.
    (void)xqs::hashToken(xqs::newSessionToken());
    (void)xqs::IdentityProvider::issue("fuzz-key", "u", "n", "1", 0);
    server();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    xqs::Request req;
    std::string_view start = line(text);
    size_t space = start.find(' ');
    if (space == std::string_view::npos) return 0;
    req.method = std::string(start.substr(0, space));
    std::string_view target = start.substr(space + 1);
    size_t q = target.find('?');
    req.path = std::string(target.substr(0, q));
    bool formOk = q == std::string_view::npos || xqs::parseForm(target.substr(q + 1), req.params);
    for (std::string_view h = line(text); !h.empty(); h = line(text)) {
        size_t colon = h.find(':');
        if (colon == std::string_view::npos) continue;
        std::string name(h.substr(0, colon));
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string_view value = h.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        req.headers.emplace(std::move(name), std::string(value));
    }
    const std::string* type = req.header("content-type");
    if (req.method == "POST" && type && type->rfind("application/x-www-form-urlencoded", 0) == 0)
        formOk = formOk && xqs::parseForm(text, req.params);
    if (!formOk) return 0;  // answered 400 before any handler
    req.remoteAddr = "127.0.0.1";
    const std::string* account = accountOf(req);
    auto auth = req.headers.find("authorization");
    if (account && auth != req.headers.end() && auth->second == "Bearer $TOKEN") {
        if (auto t = tokens.find(*account); t != tokens.end()) auth->second = "Bearer " + t->second;
    }
    xqs::Reply reply = xqs::serve(server().handlers, req);
    if (reply.status == 500) std::abort();
    // The health check and the static pages answer text and HTML; every refusal is JSON.
    if (reply.contentType.rfind("application/json", 0) != 0) {
        if (reply.status != 200) std::abort();
        return 0;
    }
    auto answer = nlohmann::json::parse(reply.body, nullptr, false);
    if (answer.is_discarded()) std::abort();
    if (account && answer.is_object() && answer.contains("token") && answer["token"].is_string()) {
        if (tokens.size() > 10000) tokens.clear();
        tokens[*account] = answer["token"].get<std::string>();
    }
    return 0;
}
