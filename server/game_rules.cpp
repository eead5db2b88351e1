/*
 * Makes the decisions behind the grants: rank, wheel slot and sign-in calendar. It touches neither
 * store nor clock; callers pass in the stored days and the day number, and save the outcome
 * themselves.
 */
#include "server/game_rules.h"

namespace xqs {

int rankForWins(int64_t wins) {
    // Upper bounds are inclusive: 10 wins are rank 1, 11 are rank 2.
    if (wins <= 10) return 1;
    if (wins <= 50) return 2;
    if (wins <= 100) return 3;
    if (wins <= 150) return 4;
    if (wins <= 200) return 5;
    if (wins <= 300) return 6;
    return 7;
}

int drawSpinSlot(std::mt19937_64& rng) {
    std::discrete_distribution<int> slots(SPIN_WEIGHT.begin(), SPIN_WEIGHT.end());
    return slots(rng);
}

std::mt19937_64& threadRng() {
    thread_local std::mt19937_64 rng{[] {
        std::random_device rd;
        // Two 32-bit draws fill the high and low halves of the 64-bit seed.
        return (uint64_t{rd()} << 32) ^ rd();
    }()};
    return rng;
}

}  // namespace xqs

namespace xqs {

const SignedDay* SignCalendar::find(int days) const {
    for (const auto& d : signedDays) {
        if (d.days == days) return &d;
    }
    return nullptr;
}

SignCalendar signCalendar(std::vector<SignedDay> stored, int64_t today) {
    SignCalendar cal;
    cal.signedDays = std::move(stored);
    const SignedDay* last = cal.find(SIGN_DAYS);
    // On the day the seventh entry is signed the cycle still stands, so the answer can show it
    // complete.
    if (static_cast<int>(cal.signedDays.size()) >= SIGN_DAYS && last && last->signedOn < today) {
        cal.signedDays.clear();
        cal.cycleEnded = true;
    }
    for (const auto& d : cal.signedDays) {
        if (d.signedOn >= today) {  // later than today only when the clock was set back
            cal.todayEntry = d.days;
            cal.signedToday = true;
            return cal;
        }
    }
    // The first unsigned day is next, so a missed date delays the calendar without resetting it.
    for (int day = 1; day <= SIGN_DAYS; ++day) {
        if (!cal.find(day)) {
            cal.todayEntry = day;
            return cal;
        }
    }
    // Every day signed, the last one not before today: nothing to sign until tomorrow.
    cal.todayEntry = SIGN_DAYS;
    cal.signedToday = true;
    return cal;
}

}  // namespace xqs
