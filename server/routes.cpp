#include "server/routes.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>

#include "server/handlers.h"
#include "server/log.h"
#include "server/record_json.h"
#include "server/store/store.h"

namespace xqs {

namespace {

using Endpoint = nlohmann::json (Handlers::*)(const Params&);

struct Route {
    const char* path;
    Endpoint handler;
};

// Every endpoint answers GET (query) and POST (form) alike.
constexpr Route ROUTES[] = {
    {"/chess/regedit", &Handlers::regedit},       {"/chess/userinfo", &Handlers::userinfo},
    {"/app/userinfo", &Handlers::appUserinfo},    {"/chess/signinfo", &Handlers::signinfo},
    {"/chess/signday", &Handlers::signday},       {"/chess/signadd", &Handlers::signadd},
    {"/chess/spininfo", &Handlers::spininfo},     {"/chess/offlineinfo", &Handlers::offlineinfo},
    {"/chess/useraction", &Handlers::useraction}, {"/chess/userout", &Handlers::userout},
    {"/app/userreport", &Handlers::userreport},   {"/seesionkey_xcx", &Handlers::sessionKey},
    {"/oauth_reg", &Handlers::oauthReg},
};

constexpr size_t MAX_BODY = 64 * 1024;
constexpr const char* JSON_TYPE = "application/json; charset=utf-8";

std::string dump(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Start of the request being served on this thread, for the log line.
thread_local std::chrono::steady_clock::time_point requestStart;
thread_local bool requestTimed = false;

std::string escapeRegex(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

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

Reply serve(Handlers& handlers, const Request& req) {
    Reply reply;
    if (req.path == "/healthz") {
        reply.body = "ok";
        reply.contentType = "text/plain";
        return reply;
    }
    const Route* route = nullptr;
    for (const Route& r : ROUTES) {
        if (req.path == r.path) route = &r;
    }
    auto refuse = [&](int status, const std::string& why) {
        reply.status = status;
        reply.body = dump(errorAnswer(why));
    };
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
        reply.body = dump((handlers.*(route->handler))(params));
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

void installRoutes(httplib::Server& server, Handlers& handlers) {
    auto adapt = [&handlers](const httplib::Request& in, httplib::Response& res) {
        Request req;
        req.method = in.method;
        req.path = in.path;
        for (const auto& [k, v] : in.params) req.params.emplace_back(k, v);
        for (const auto& [k, v] : in.headers) {
            std::string key = k;
            for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            req.headers.emplace(std::move(key), v);
        }
        req.remoteAddr = in.remote_addr;
        Reply reply = serve(handlers, req);
        res.status = reply.status;
        res.set_content(reply.body, reply.contentType);
    };
    for (const Route& route : ROUTES) {
        std::string pattern = escapeRegex(route.path);
        server.Get(pattern, adapt);
        server.Post(pattern, adapt);
    }
    server.Get("/healthz", adapt);

    server.set_payload_max_length(MAX_BODY);
    server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        requestStart = std::chrono::steady_clock::now();
        requestTimed = true;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            res.set_content(dump(errorAnswer(statusMessage(res.status))), JSON_TYPE);
    });
    // The path only: queries and bodies carry account ids.
    server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        char ms[32] = "-";
        if (requestTimed) {
            auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - requestStart)
                          .count();
            std::snprintf(ms, sizeof ms, "%.2fms", static_cast<double>(us) / 1000.0);
        }
        requestTimed = false;
        logLine(logSafe(req.method, 16) + " " + logSafe(req.path) + " " +
                std::to_string(res.status) + " " + ms);
    });
}

}  // namespace xqs
