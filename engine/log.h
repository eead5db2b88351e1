// Developer log. Lines go to stderr; tests may install a sink to read them.
#pragma once

#include <functional>
#include <string>

namespace xq {

enum class LogLevel { Info, Warning, Error };

void logLine(LogLevel level, const std::string& text);
inline void logInfo(const std::string& text) {
    logLine(LogLevel::Info, text);
}
inline void logWarning(const std::string& text) {
    logLine(LogLevel::Warning, text);
}
inline void logError(const std::string& text) {
    logLine(LogLevel::Error, text);
}

// Replaces the stderr sink (pass an empty function to restore it). Main thread only.
void setLogSink(std::function<void(LogLevel, const std::string&)> sink);

}  // namespace xq
