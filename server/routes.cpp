#include "server/routes.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>

#include "server/handlers.h"
#include "server/log.h"
#include "server/record_json.h"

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
        case 413:
            return "request too large";
        case 414:
            return "request line too long";
        default:
            return status >= 500 ? "internal error" : "request refused";
    }
}

}  // namespace

void installRoutes(httplib::Server& server, Handlers& handlers) {
    for (const Route& route : ROUTES) {
        auto serve = [&handlers, handler = route.handler](const httplib::Request& req,
                                                          httplib::Response& res) {
            Params params(req);
            try {
                res.set_content(dump((handlers.*handler)(params)), JSON_TYPE);
            } catch (const BadRequest& e) {
                res.status = 400;
                res.set_content(dump(errorAnswer(e.what())), JSON_TYPE);
            }
        };
        std::string pattern = escapeRegex(route.path);
        server.Get(pattern, serve);
        server.Post(pattern, serve);
    }
    server.Get("/healthz", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok", "text/plain");
    });

    server.set_payload_max_length(MAX_BODY);
    server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        requestStart = std::chrono::steady_clock::now();
        requestTimed = true;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown exception";
            try {
                std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            logLine("error: " + logSafe(what, 200));
            res.status = 500;
            res.set_content(dump(errorAnswer("internal error")), JSON_TYPE);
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
