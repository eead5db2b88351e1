#pragma once
// The server's notion of time: wall-clock seconds, shifted by a fixed offset that only tests
// set, and the day number that sign-in and the daily limits count in.

#include <cstdint>
#include <optional>

namespace xqs {

class Clock {
public:
    // dayOffsetHours: where the day starts, as hours east of UTC; unset means the machine's
    // local time zone. shiftSeconds moves "now" (tests use it to cross a day boundary).
    Clock(std::optional<int> dayOffsetHours, int64_t shiftSeconds)
        : dayOffsetHours_(dayOffsetHours), shiftSeconds_(shiftSeconds) {}

    int64_t now() const;
    // The same clock in milliseconds, for what is timed within a minute (a match's pauses).
    int64_t nowMs() const;
    // Days since the epoch in the configured zone; a new day starts at its midnight.
    int64_t dayOf(int64_t unixSeconds) const;
    int64_t today() const { return dayOf(now()); }

private:
    std::optional<int> dayOffsetHours_;
    int64_t shiftSeconds_;
};

}  // namespace xqs
