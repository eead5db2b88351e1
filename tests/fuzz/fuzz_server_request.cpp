// The server's request handling on any request: the text is
//     TARGET "\n" (HEADER-NAME ": " VALUE "\n")* "\n" FORM-BODY
// where TARGET is a path with an optional query. Query and body are decoded as the HTTP layer
// decodes them, and the endpoint of the path answers through its parameter checks and a real
// store: a JSON answer or BadRequest (a 400), never another exception (a 500) or a crash.
#include <httplib.h>

#include <cstdint>
#include <string_view>

#include "server/clock.h"
#include "server/handlers.h"
#include "server/identity.h"
#include "server/store/sqlite_store.h"
#include "tests/fuzz/fuzz_temp_dir.h"

namespace {

using Endpoint = nlohmann::json (xqs::Handlers::*)(const xqs::Params&);

struct Route {
    std::string_view path;
    Endpoint handler;
};

constexpr Route ROUTES[] = {
    {"/chess/regedit", &xqs::Handlers::regedit},
    {"/chess/userinfo", &xqs::Handlers::userinfo},
    {"/app/userinfo", &xqs::Handlers::appUserinfo},
    {"/chess/signinfo", &xqs::Handlers::signinfo},
    {"/chess/signday", &xqs::Handlers::signday},
    {"/chess/signadd", &xqs::Handlers::signadd},
    {"/chess/spininfo", &xqs::Handlers::spininfo},
    {"/chess/offlineinfo", &xqs::Handlers::offlineinfo},
    {"/chess/useraction", &xqs::Handlers::useraction},
    {"/chess/userout", &xqs::Handlers::userout},
    {"/app/userreport", &xqs::Handlers::userreport},
    {"/seesionkey_xcx", &xqs::Handlers::sessionKey},
    {"/oauth_reg", &xqs::Handlers::oauthReg},
};

struct Server {
    xqs::SqliteStore store{(xqfuzz::tempDir() / "fuzz.db").string()};
    xqs::Clock clock{8, 0};
    xqs::IdentityProvider identity{std::string("fuzz-key")};
    xqs::Handlers handlers{store, clock, identity};
};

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
    server();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    httplib::Request req;
    std::string_view target = line(text);
    size_t q = target.find('?');
    req.path = httplib::detail::decode_url(std::string(target.substr(0, q)), false);
    if (q != std::string_view::npos)
        httplib::detail::parse_query_text(std::string(target.substr(q + 1)), req.params);
    for (std::string_view h = line(text); !h.empty(); h = line(text)) {
        size_t colon = h.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view value = h.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        req.headers.emplace(std::string(h.substr(0, colon)), std::string(value));
    }
    if (!text.empty()) {
        req.body = std::string(text);
        httplib::detail::parse_query_text(req.body, req.params);
    }
    for (const Route& r : ROUTES) {
        if (req.path != r.path) continue;
        xqs::Params params(req);
        try {
            (void)((server().handlers.*r.handler)(params))
                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        } catch (const xqs::BadRequest&) {
        }
    }
    return 0;
}
