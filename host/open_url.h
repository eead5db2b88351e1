// Opening a web address in the desktop's browser: xdg-open started directly (posix_spawnp, no
// shell, the address one argument), and only for http and https addresses, so that a text from
// a page or a configuration can never name a local file, a program or a shell command.
#pragma once

#include <string>
#include <vector>

namespace xq {

// "http://" or "https://" (scheme in any case) followed by a host, and no control characters
// or spaces anywhere.
bool isWebAddress(const std::string& url);

// Starts argv[0] (looked up in PATH) with argv; false when it could not be started. Children
// that have ended are reaped on later calls.
bool spawnDetached(const std::vector<std::string>& argv);

}  // namespace xq
