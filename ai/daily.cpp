#include "ai/daily.h"

namespace levels {

std::optional<int64_t> DayNumber(int year, int month, int day) {
    static const int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1) return std::nullopt;
    if (day > DAYS[month - 1] + (month == 2 && leap)) return std::nullopt;
    // Howard Hinnant's days_from_civil.
    int64_t y = year - (month <= 2);
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int Weekday(int64_t dayNumber) {
    // 1970-01-01 was a Thursday.
    int64_t w = (dayNumber + 3) % 7;
    if (w < 0) w += 7;
    return static_cast<int>(w) + 1;
}

int DailyLength(int64_t dayNumber) {
    static const int LENGTH[7] = {2, 2, 3, 3, 4, 4, 5};
    return LENGTH[Weekday(dayNumber) - 1];
}

DailyPuzzle MakeDailyPuzzle(int64_t dayNumber) {
    DailyPuzzle d;
    d.day = dayNumber;
    const int n = DailyLength(dayNumber);
    // The group whose recipes make wins of that length: 2 from group 1, 3 from 2, 4 from 3,
    // 5 by retraction from group 3's.
    GenerateOptions o;
    o.group = n <= 4 ? n - 1 : GROUPS;
    o.count = 1;
    o.exactly = n;
    // A seed that fails within the attempts moves on to the next one, the same way everywhere.
    for (uint32_t k = 0;; ++k) {
        o.seed = static_cast<uint32_t>(dayNumber) * 2654435761u + k;
        o.attempts = 200'000;
        std::vector<GeneratedLevel> found = Generate(o);
        if (found.empty()) continue;
        d.position = found.front().position;
        d.verdict = found.front().verdict;
        break;
    }
    Solver solver;
    d.line = solver.mainLine(d.position, n);
    return d;
}

}  // namespace levels
