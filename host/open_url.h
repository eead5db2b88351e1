// Opening a web address in the desktop's browser: xdg-open started directly (posix_spawnp, no
// shell, the address one argument), and only for http and https addresses, so that a text from
// a page or a configuration can never name a local file, a program or a shell command.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace xq {

// "http://" or "https://" (scheme in any case) followed by a host, and no control characters
// or spaces anywhere.
bool isWebAddress(const std::string& url);

// Starts argv[0] (looked up in PATH) with argv, without a shell; false when it could not be
// started. In a browser only an opener of a web address starts: the address opens in a new tab. The
// child's pid joins children; those of them that have ended are reaped first.
bool spawnDetached(const std::vector<std::string>& argv, std::vector<pid_t>& children);
// Reaps the children that have ended, without waiting for the others.
void reapEnded(std::vector<pid_t>& children);

}  // namespace xq
