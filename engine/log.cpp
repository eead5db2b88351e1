/*
 * Writes each line to the installed sink or, without one, to stderr, with one mutex keeping lines
 * and sink changes apart.
 */
#include "engine/log.h"

#include <cstdio>
#include <mutex>

namespace xq {

namespace {
std::mutex gMutex;
std::function<void(LogLevel, const std::string&)> gSink;
}  // namespace

void logLine(LogLevel level, const std::string& text) {
    std::lock_guard lock(gMutex);
    if (gSink) {
        // Runs with gMutex held, so a sink must not log or replace itself.
        gSink(level, text);
        return;
    }
    const char* tag = level == LogLevel::Error     ? "error"
                      : level == LogLevel::Warning ? "warn"
                                                   : "info";
    std::fprintf(stderr, "[%s] %s\n", tag, text.c_str());
}

void setLogSink(std::function<void(LogLevel, const std::string&)> sink) {
    std::lock_guard lock(gMutex);
    gSink = std::move(sink);
}

}  // namespace xq
