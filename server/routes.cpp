#include "server/routes.h"

#include <chrono>
#include <cstdio>

#include "server/handlers.h"
#include "server/log.h"
#include "server/record_json.h"
#include "server/store/store.h"
#include "server/web_pages.h"

namespace xqs {

namespace {

using Endpoint = std::string (Handlers::*)(const Params&);

struct Route {
    const char* path;
    Endpoint handler;
    bool readOnly = false;  // never waits for the writer
};

// Every endpoint answers GET (query) and POST (form) alike.
constexpr Route ROUTES[] = {
    {"/chess/regedit", &Handlers::regedit},
    {"/chess/userinfo", &Handlers::userinfo, true},
    {"/app/userinfo", &Handlers::appUserinfo, true},
    {"/chess/signinfo", &Handlers::signinfo, true},
    {"/chess/signday", &Handlers::signday},
    {"/chess/signadd", &Handlers::signadd},
    {"/chess/spininfo", &Handlers::spininfo},
    {"/chess/offlineinfo", &Handlers::offlineinfo},
    {"/chess/useraction", &Handlers::useraction},
    {"/chess/userout", &Handlers::userout},
    {"/app/userreport", &Handlers::userreport},
    {"/seesionkey_xcx", &Handlers::sessionKey},
    {"/oauth_reg", &Handlers::oauthReg},
};

const char* statusMessage(int status) {
    switch (status) {
        case 400:
            return "bad request";
        case 404:
            return "unknown path";
        case 405:
            return "method not allowed";
        case 401:
            return "a valid session token is needed";
        case 413:
            return "request too large";
        case 414:
            return "request line too long";
        default:
            return status >= 500 ? "internal error" : "request refused";
    }
}

}  // namespace

bool isReadOnly(const std::string& path) {
    if (path == "/healthz") return true;
    for (const Route& r : ROUTES) {
        if (path == r.path) return r.readOnly;
    }
    return true;  // answered 404 at once
}

Reply serve(Handlers& handlers, const Request& req) {
    Reply reply;
    if (req.path == "/healthz") {
        reply.body = "ok";
        reply.contentType = "text/plain";
        return reply;
    }
    auto refuse = [&](int status, const std::string& why) {
        reply.status = status;
        reply.body = answerText(errorAnswer(why));
    };
    if (auto page = servePage(req)) {
        if (page->status != 405) return *page;
        refuse(405, statusMessage(405));  // a refusal is JSON, as everywhere else
        return reply;
    }
    const Route* route = nullptr;
    for (const Route& r : ROUTES) {
        if (req.path == r.path) route = &r;
    }
    if (!route) {
        refuse(404, statusMessage(404));
        return reply;
    }
    if (req.method != "GET" && req.method != "POST") {
        refuse(405, statusMessage(405));
        return reply;
    }
    try {
        Params params(req);
        reply.body = (handlers.*(route->handler))(params);
    } catch (const HttpError& e) {
        refuse(e.status, e.what());
    } catch (const StoreError& e) {
        logLine("error: " + logSafe(req.path) + ": " + logSafe(e.what(), 200));
        refuse(503, "the store cannot serve this now");
    } catch (const std::exception& e) {
        logLine("error: " + logSafe(req.path) + ": " + logSafe(e.what(), 200));
        refuse(500, statusMessage(500));
    }
    return reply;
}

}  // namespace xqs
