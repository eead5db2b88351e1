#include "server/routes.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>

#include "server/handlers.h"
#include "server/log.h"
#include "server/record_json.h"
#include "server/static_files.h"
#include "server/store/store.h"
#include "server/web_pages.h"

namespace xqs {

namespace {

using Read = std::string (Handlers::*)(const Params&);
using Grant = Pending (Handlers::*)(const Params&);

// The overloaded constructors sort a handler by its return type: std::string fills read, Pending
// fills grant. One pointer of the two is thus set, and serve relies on it when it calls grant
// without a test.
struct Route {
    constexpr Route(const char* p, Read r) : path(p), read(r) {}
    constexpr Route(const char* p, Grant g) : path(p), grant(g) {}
    const char* path;
    Read read = nullptr;    // answered at once, never waits for the writer
    Grant grant = nullptr;  // answered once its job is durable
};

// Every endpoint answers GET (query) and POST (form) alike.
constexpr Route ROUTES[] = {
    // Reads.
    {"/chess/userinfo", &Handlers::userinfo},
    {"/app/userinfo", &Handlers::appUserinfo},
    {"/chess/signinfo", &Handlers::signinfo},
    // Grants.
    {"/chess/regedit", &Handlers::regedit},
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

Reply refusal(int status, const std::string& why) {
    Reply reply;
    reply.status = status;
    reply.body = answerText(errorAnswer(why));
    return reply;
}

// The reply for a handler's exception: a refusal it names, or a fault of the store or our own.
Reply failure(const std::string& path, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& e) {
        return refusal(e.status, e.what());
    } catch (const StoreError& e) {
        // A store that cannot serve fails every request alike: one line a second says so.
        logLimited("store", "error: " + logSafe(path) + ": " + logSafe(e.what(), 200));
        return refusal(503, "the store cannot serve this now");
    } catch (const std::exception& e) {
        logLimited("fault", "error: " + logSafe(path) + ": " + logSafe(e.what(), 200));
        return refusal(500, statusMessage(500));
    }
}

Reply answered(std::string body) {
    Reply reply;
    reply.body = std::move(body);
    return reply;
}

}  // namespace

void serve(Handlers& handlers, Request req, std::function<void(Reply)> done) {
    if (req.path == "/healthz") {
        Reply reply;
        reply.body = "ok";
        reply.contentType = "text/plain";
        return done(std::move(reply));
    }
    if (auto page = servePage(req)) {
        if (page->status != 405) return done(std::move(*page));
        return done(refusal(405, statusMessage(405)));  // a refusal is JSON, as everywhere else
    }
    const Route* route = nullptr;
    for (const Route& r : ROUTES) {
        if (req.path == r.path) route = &r;
    }
    if (!route) {
        // The web build, when the server carries one, after every endpoint of the game.
        if (const StaticFiles* web = handlers.webFiles()) {
            if (auto file = web->serve(req)) {
                if (file->status != 405) return done(std::move(*file));
                return done(refusal(405, statusMessage(405)));
            }
        }
        return done(refusal(404, statusMessage(404)));
    }
    if (req.method != "GET" && req.method != "POST") return done(refusal(405, statusMessage(405)));
    if (route->read) {
        Reply reply;
        try {
            reply = answered((handlers.*(route->read))(Params(req)));
        } catch (...) {
            reply = failure(req.path, std::current_exception());
        }
        return done(std::move(reply));
    }
    // The request outlives the grant's job, which may read its parameters.
    auto held = std::make_shared<const Request>(std::move(req));
    Pending pending;
    try {
        pending = (handlers.*(route->grant))(Params(*held));
    } catch (...) {
        return done(failure(held->path, std::current_exception()));
    }
    if (!pending.job) return done(answered(std::move(pending.answer)));
    handlers.settle(std::move(pending),
                    [held, done = std::move(done)](std::string text, std::exception_ptr error) {
                        done(error ? failure(held->path, error) : answered(std::move(text)));
                    });
}

// The lambda may refer to the local promise because get() keeps this frame alive until done has
// run. A thread that settles grants must not call this for a grant, or it may wait for itself.
Reply serve(Handlers& handlers, const Request& req) {
    std::promise<Reply> reply;
    std::future<Reply> settled = reply.get_future();
    serve(handlers, req, [&reply](Reply r) { reply.set_value(std::move(r)); });
    return settled.get();
}

}  // namespace xqs
