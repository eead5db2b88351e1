/*
 * Checks the daily puzzle from calendar date to finished game. A date becomes a day number, the
 * day number gives a weekday and a win length, and the same number gives the puzzle itself. The
 * solver and the rules then test that puzzle independently of each other.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ai/daily.h"
#include "rules/board.h"
#include "rules/fen.h"
#include "rules/outcome.h"

namespace {

TEST(Daily, DatesAndTheirWeekdays) {
    struct Case {
        int y, m, d;
        // Days count from 1 January 1970 as 0, so earlier dates are negative; a date not in the
        // calendar gives no value.
        std::optional<int64_t> day;
        // Monday is 1 and Sunday is 7. The 0 in rows without a day is never compared.
        int weekday;
    };
    const Case CASES[] = {
        {1970, 1, 1, 0, 4},
        {2027, 1, 4, 20822, 1},
        {2024, 2, 29, 19782, 4},
        {2027, 1, 10, 20828, 7},
        {1969, 12, 31, -1, 3},
        {2000, 3, 1, 11017, 3},
        {2027, 2, 29, std::nullopt, 0},
        {2027, 13, 1, std::nullopt, 0},
        {2027, 4, 31, std::nullopt, 0},
        {2027, 1, 0, std::nullopt, 0},
    };
    for (const Case& c : CASES) {
        auto day = levels::DayNumber(c.y, c.m, c.d);
        EXPECT_EQ(day, c.day) << c.y << "-" << c.m << "-" << c.d;
        if (day) {
            EXPECT_EQ(levels::Weekday(*day), c.weekday) << c.y << "-" << c.m << "-" << c.d;
        }
    }
}

TEST(Daily, LengthRisesThroughTheWeek) {
    const int64_t monday = *levels::DayNumber(2027, 1, 4);
    const int WANT[7] = {2, 2, 3, 3, 4, 4, 5};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(levels::DailyLength(monday + i), WANT[i]) << i;
}

// The same date gives the same puzzle, and the solver proves it: a win of exactly the day's
// length, whose line the rules play to red's win.
TEST(Daily, SameOnEveryRunAndProven) {
    // A Monday and a Wednesday, so the lengths 2 and 3 are both covered.
    for (int64_t day : {*levels::DayNumber(2027, 1, 4), *levels::DayNumber(2027, 1, 6)}) {
        levels::DailyPuzzle a = levels::MakeDailyPuzzle(day);
        levels::DailyPuzzle b = levels::MakeDailyPuzzle(day);
        ASSERT_EQ(XQ::ToFen(a.position, levels::BOARD_TYPE),
                  XQ::ToFen(b.position, levels::BOARD_TYPE));
        EXPECT_EQ(a.line, b.line);

        const int n = levels::DailyLength(day);
        levels::Solver solver;
        EXPECT_EQ(solver.solve(a.position, n).winIn, n);
        EXPECT_FALSE(solver.winsWithin(a.position, n - 1));

        // Red moves first and last, so a win in n takes n red moves and n - 1 black replies: 3
        // entries for n = 2.
        ASSERT_EQ(a.line.size(), static_cast<size_t>(2 * n - 1));
        XQ::Position p = a.position;
        XQ::Player side = XQ::Player::RED;
        for (size_t i = 0; i < a.line.size(); ++i) {
            const XQ::BoardCoordMove& m = a.line[i];
            XQ::MoveList legal = levels::GameMoves(side, p.cis);
            ASSERT_NE(std::find(legal.begin(), legal.end(), m), legal.end()) << i;
            XQ::MoveTemp(m.state_old, m.state_new, p.cis);
            // The win must come with the last move and no earlier.
            EXPECT_EQ(levels::MoverWins(side, p.cis), i + 1 == a.line.size()) << i;
            side = XQ::Counter(side);
        }
    }
}

// Two neighbouring days of the same length are different puzzles.
TEST(Daily, NextDayIsAnotherPuzzle) {
    const int64_t monday = *levels::DayNumber(2027, 1, 4);
    EXPECT_NE(XQ::ToFen(levels::MakeDailyPuzzle(monday).position, levels::BOARD_TYPE),
              XQ::ToFen(levels::MakeDailyPuzzle(monday + 1).position, levels::BOARD_TYPE));
}

}  // namespace
