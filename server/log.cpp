/*
 * Writes timestamped log lines to stderr under one process-wide lock, and escapes outside text
 * before it goes into such a line.
 */
#include "server/log.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace xqs {

void logLine(const std::string& line) {
    static std::mutex mutex;
    std::time_t t = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "%s %s\n", stamp, line.c_str());
}

std::string logSafe(const std::string& s, size_t maxBytes) {
    std::string out;
    for (unsigned char c : s) {
        if (out.size() >= maxBytes) {
            out += "...";
            break;
        }
        // The backslash is escaped too, so a literal \x0a in the input cannot pass for an escaped
        // newline: it comes out as \x5cx0a.
        if (c < 0x20 || c == 0x7f || c == '\\') {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

}  // namespace xqs
