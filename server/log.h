#pragma once
// The server's log: one line per call on stderr, whole lines even with many request threads.
// Callers never pass a record or an account id.

#include <string>

namespace xqs {

void logLine(const std::string& line);

// logLine for a line that may come in a flood (a full disk, no descriptors left): at most one
// line of each kind a second; the next one that goes out says how many were left out.
void logLimited(const std::string& kind, const std::string& line);

// Makes outside text safe for one log line: control bytes escaped, cut to maxBytes.
std::string logSafe(const std::string& s, size_t maxBytes = 120);

}  // namespace xqs
