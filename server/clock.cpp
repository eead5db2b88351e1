/*
 * Reads the system clock plus a fixed shift, and numbers days by adding the zone's offset to a
 * Unix time before dividing by 86400.
 */
#include "server/clock.h"

#include <chrono>
#include <ctime>

namespace xqs {

int64_t Clock::now() const {
    return static_cast<int64_t>(std::time(nullptr)) + shiftSeconds_;
}

int64_t Clock::nowMs() const {
    using namespace std::chrono;
    int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return ms + shiftSeconds_ * 1000;
}

int64_t Clock::dayOf(int64_t unixSeconds) const {
    int64_t offset = 0;
    if (dayOffsetHours_) {
        offset = int64_t{*dayOffsetHours_} * 3600;
    } else {
        std::time_t t = static_cast<std::time_t>(unixSeconds);
        std::tm local{};
        localtime_r(&t, &local);
        offset = local.tm_gmtoff;
    }
    // With an offset of 28800, 57600 shifts to 86400, day 1. A shifted -1 gives -(86400 / 86400) =
    // day -1.
    int64_t shifted = unixSeconds + offset;
    // Floor division, so times before the epoch still fall on the right day.
    return shifted >= 0 ? shifted / 86400 : -((-shifted + 86399) / 86400);
}

}  // namespace xqs
