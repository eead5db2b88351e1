// A build without login keys (the web build): a browser is never handed the key the server
// shares with a host, so no key is ever read and no code signed; the host's login answers ""
// (a failed login) and players register as on a phone.
#include "host/login_code.h"

namespace xq {

std::string issueLoginCode(const std::string&, const LoginIdentity&, int64_t) {
    return "";
}

std::optional<std::string> readLoginKey(const std::string&) {
    return std::nullopt;
}

}  // namespace xq
