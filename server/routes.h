#pragma once
// The route table: every path the server answers, bound to its handler, plus the answers for
// everything else (404, 405, 4xx refusals and 503/500 as JSON errors).

#include <functional>
#include <string>

#include "server/request.h"

namespace xqs {

class Handlers;

// Answers one request through the route table: done is called once with the reply, at once for
// a read or a refusal, later (on a thread of the store's) for a grant, once it is durable.
void serve(Handlers& handlers, Request req, std::function<void(Reply)> done);
// The same, waiting for the reply.
Reply serve(Handlers& handlers, const Request& req);

}  // namespace xqs
