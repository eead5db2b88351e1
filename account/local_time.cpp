/*
 * Turns time points into local-time text and back, so that a moment written to the store can be
 * read again on a later start. Both formatters share one strftime helper. The parser checks the
 * shape first, then lets mktime convert and compares the normalised fields with those it read.
 */
#include "account/local_time.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace xq {

namespace {

std::tm localParts(TimePoint t) {
    std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm parts{};
    localtime_r(&secs, &parts);
    return parts;
}

std::string format(TimePoint t, const char* pattern) {
    std::tm parts = localParts(t);
    // The longer pattern takes 19 characters plus the terminator for a four-digit year, so 32
    // bytes are enough.
    char buf[32];
    size_t n = std::strftime(buf, sizeof buf, pattern, &parts);
    return std::string(buf, n);
}

}  // namespace

std::string formatLocalDateTime(TimePoint t) {
    return format(t, "%Y-%m-%d %H:%M:%S");
}

std::string formatLocalStamp(TimePoint t) {
    return format(t, "%Y%m%d%H%M%S");
}

std::optional<TimePoint> parseLocalDateTime(const std::string& text) {
    // A 'd' stands for one digit, every other character for itself. Once a text has passed, sscanf
    // fills all six fields, so its result is not checked.
    static const char* SHAPE = "dddd-dd-dd dd:dd:dd";
    if (text.size() != 19) return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (SHAPE[i] == 'd' ? !digit : text[i] != SHAPE[i]) return std::nullopt;
    }
    std::tm parts{};
    std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &parts.tm_year, &parts.tm_mon,
                &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec);
    const std::tm wanted = parts;
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    // With -1 mktime works out itself whether daylight saving applies on that date.
    parts.tm_isdst = -1;
    std::time_t secs = std::mktime(&parts);
    if (secs == static_cast<std::time_t>(-1)) return std::nullopt;
    // mktime normalises "02-30" into March: such a text names no real time. The hour may move
    // in a daylight-saving gap, so it is not compared.
    if (parts.tm_year + 1900 != wanted.tm_year || parts.tm_mon + 1 != wanted.tm_mon ||
        parts.tm_mday != wanted.tm_mday || parts.tm_min != wanted.tm_min ||
        parts.tm_sec != wanted.tm_sec)
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(secs);
}

}  // namespace xq
