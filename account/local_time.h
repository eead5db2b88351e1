// Local date and time texts of the store: "yyyy-MM-dd HH:mm:ss" and the id stamp
// "yyyyMMddHHmmss".
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace xq {

using TimePoint = std::chrono::system_clock::time_point;

std::string formatLocalDateTime(TimePoint t);
std::string formatLocalStamp(TimePoint t);
// Strict: exactly "yyyy-MM-dd HH:mm:ss" naming a real local time; absent otherwise.
std::optional<TimePoint> parseLocalDateTime(const std::string& text);

}  // namespace xq
