// The puzzle of the day: one position for every player on a date, made by the level generator
// from a seed that is the date itself, and proven by the solver. Its length rises through the
// week, a win in 2 red moves on Monday and Tuesday up to 5 on Sunday.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ai/generator.h"

namespace levels {

// Days since 1970-01-01 of a civil date (proleptic Gregorian); nullopt for a date that does not
// exist (month 13, February 30).
std::optional<int64_t> DayNumber(int year, int month, int day);
// 1 (Monday) .. 7 (Sunday).
int Weekday(int64_t dayNumber);
// The red moves of the forced win on a weekday: 2, 2, 3, 3, 4, 4, 5.
int DailyLength(int64_t dayNumber);

struct DailyPuzzle {
    int64_t day = 0;
    XQ::Position position;
    Verdict verdict;  // winIn is DailyLength(day)
    // Red's shortest win against black's most stubborn defence, red's move last.
    std::vector<XQ::BoardCoordMove> line;
};

// The puzzle of that day. The same day gives the same puzzle on every machine and every run.
DailyPuzzle MakeDailyPuzzle(int64_t dayNumber);

}  // namespace levels
