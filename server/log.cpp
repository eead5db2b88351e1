/*
 * Writes timestamped lines to stderr, thins out floods of one kind and escapes outside text.
 * logLimited counts under a mutex of its own and hands what passes to logLine, whose separate
 * mutex covers the write; the first is released before the second is taken. logSafe shares no
 * state with them.
 */
#include "server/log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <utility>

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

void logLimited(const std::string& kind, const std::string& line) {
    struct Kind {
        std::chrono::steady_clock::time_point last;
        int64_t leftOut = 0;
    };
    static std::mutex mutex;
    // Kinds are a few fixed names of the server's own, never outside text.
    static std::map<std::string, Kind> kinds;
    auto now = std::chrono::steady_clock::now();
    int64_t leftOut = 0;
    {
        std::lock_guard lock(mutex);
        auto [it, fresh] = kinds.try_emplace(kind);
        // Lines of one kind at 0, 0.3, 0.6 and 1.2 seconds: the first goes out, two are counted,
        // the fourth goes out and reports 2 more.
        if (!fresh && now - it->second.last < std::chrono::seconds(1)) {
            ++it->second.leftOut;
            return;
        }
        it->second.last = now;
        leftOut = std::exchange(it->second.leftOut, 0);
    }
    logLine(leftOut == 0
                ? line
                : line + " (and " + std::to_string(leftOut) + " more like it in the last second)");
}

std::string logSafe(const std::string& s, size_t maxBytes) {
    std::string out;
    for (unsigned char c : s) {
        // The limit counts output bytes and is tested before each input byte, so a four-byte
        // escape is never split.
        if (out.size() >= maxBytes) {
            out += "...";
            break;
        }
        // The backslash is escaped too, so a literal \x0a in the text can't pass for an escaped
        // newline.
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
