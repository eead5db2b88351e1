#pragma once
// The amounts, limits and tables of the game's grants. Every value a client could claim is
// decided from these on the server.

#include <array>
#include <cstdint>
#include <random>

#include "rules/rewards.h"

namespace xqs {

inline constexpr int64_t NEW_PLAYER_DOU1 = 2000;
inline constexpr int64_t FIRST_PLAYER_ID = 100001;
inline constexpr int MAX_CANJU = 100;

// Sign-in calendar: seven days, the reward of day d at SIGN_REWARD[d - 1].
inline constexpr int SIGN_DAYS = 7;
inline constexpr std::array<int64_t, SIGN_DAYS> SIGN_REWARD = {100, 200, 300, 400, 500, 800, 1000};
using XQ::SIGN_BOX_FACTOR;
using XQ::SIGN_VIDEO_FACTOR;
constexpr bool hasSignBox(int day) {
    return day == 3 || day == 5 || day == 7;
}

// Lucky wheel: slots "p1".."p8".
inline constexpr int SPIN_SLOTS = 8;
inline constexpr std::array<int64_t, SPIN_SLOTS> SPIN_REWARD = {100, 200,  300,  500,
                                                                800, 1000, 2000, 5000};
inline constexpr std::array<int, SPIN_SLOTS> SPIN_WEIGHT = {30, 25, 15, 12, 8, 5, 4, 1};
inline constexpr int64_t SPIN_PRICE = 888;
inline constexpr int FREE_SPINS_PER_DAY = 5;

// Offline earnings: one bean per 8 seconds away, at most 500, tripled after a video.
using XQ::OFFLINE_SECONDS_PER_BEAN;
using XQ::OFFLINE_VIDEO_FACTOR;
inline constexpr int64_t OFFLINE_MAX = XQ::OFFLINE_MAX;  // as wide as the claims it caps

// Matches: the stake of rooms 1-4.
inline constexpr int ROOMS = 4;
inline constexpr std::array<int64_t, ROOMS> ROOM_STAKE = {500, 1000, 1500, 3000};
using XQ::WIN_VIDEO_FACTOR;
inline constexpr int64_t FREE_BEANS = 2000;
inline constexpr int FREE_BEANS_PER_DAY = 10;

// What one player may claim a day, whatever the client says; the server's settings set these,
// and these are their defaults. A rewarded video is any claim made after one (video=1, and
// every free-beans claim).
struct DailyCaps {
    int videos = 30;
    int freeSpins = FREE_SPINS_PER_DAY;
    int freeBeans = FREE_BEANS_PER_DAY;
};

// A pending bean amount reported at registration: only a stake owed is applied.
inline constexpr int64_t TEMP_DOU_MIN = -3000;

constexpr bool isRoom(int64_t r) {
    return r >= 1 && r <= ROOMS;
}
constexpr int64_t stakeOf(int room) {
    return ROOM_STAKE[room - 1];
}

// Rank tier 1-7 for a number of won matches (the thresholds of the rank badges).
int rankForWins(int64_t wins);

// Draws a wheel slot index 0..7 by the slot weights.
int drawSpinSlot(std::mt19937_64& rng);

// A per-thread generator seeded from the system's random source.
std::mt19937_64& threadRng();

}  // namespace xqs

#include <vector>

#include "server/store/store.h"

namespace xqs {

// The sign-in calendar as of one day: the signed days of the running cycle (a finished cycle
// ends the day after its seventh day was signed), and which entry is today's.
struct SignCalendar {
    std::vector<SignedDay> signedDays;  // of the running cycle, by day number
    bool cycleEnded = false;            // the stored days belong to a finished cycle
    int todayEntry = 1;                 // 1..7
    bool signedToday = false;           // nothing left to sign today

    const SignedDay* find(int days) const;
};

SignCalendar signCalendar(std::vector<SignedDay> stored, int64_t today);

}  // namespace xqs
