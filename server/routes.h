#pragma once
// The route table: every path the server answers, bound to its handler, plus the answers for
// everything else (404, 400, 413 as JSON errors; 500 only from an exception) and the request log.

namespace httplib {
class Server;
}

namespace xqs {

class Handlers;

void installRoutes(httplib::Server& server, Handlers& handlers);

}  // namespace xqs
