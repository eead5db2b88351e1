#pragma once
// The route table: every path the server answers, bound to its handler, plus the answers for
// everything else (404, 405, 4xx refusals and 503/500 as JSON errors).

#include <string>

#include "server/request.h"

namespace xqs {

class Handlers;

// Answers one request through the route table.
Reply serve(Handlers& handlers, const Request& req);
// True for the paths whose answer never waits for a commit (reads, unknown paths).
bool isReadOnly(const std::string& path);

}  // namespace xqs
