// Shared game values that carry a menu choice into the game scene (they live in the AppContext
// and outlive scene loads), and the small text helpers many screens use. Main thread only.
#pragma once

#include <string>

#include "account/app_values.h"

namespace xq {

class Exchange {
public:
    // The product flavour of the build.
    VERSION Version = VERSION::V550_ORIGIN;
    // 0: the game is a match; 1–100: the endgame level number.
    int CanJuNum = 0;
    // The group of 25 endgame levels (1–4) whose map page is shown.
    int CanJuMap = 0;
    // Match room 1–4, or 5 for an endgame; also the computer's search level.
    int Level = 1;
    // Stake of the chosen match room in gold beans.
    int Num = 0;

    // Rank sprite name for p won matches: "rank1" … "rank7".
    static std::string GetPlayerRank(int p);
    // Fixed leaderboard name for position 1–20, "" otherwise.
    static std::string GetPlayerName(int p);
    // Short form of a bean amount: 123万, 2亿, or the plain number below a million.
    static std::string GetDouSimple(int dou);
    // Endgame levels on one map page, and the last level of the last page.
    static constexpr int LEVELS_PER_MAP = 25;
    static constexpr int LAST_LEVEL = 100;
    // The map page (1–4) of an endgame level: 25 levels a page, 1 for 0 and below, 4 above 75.
    static int GetCanJuMap(int canju);
    // Chinese numeral for 1–29, "" otherwise.
    static std::string GetChineseWord(int num);
    // length characters drawn uniformly from custom + the chosen classes, from a generator
    // seeded with 4 bytes of the OS random source. "" when the set is empty.
    static std::string GetRandomString(int length, bool useNum, bool useLow, bool useUpp,
                                       bool useSpe, const std::string& custom);
};

}  // namespace xq
