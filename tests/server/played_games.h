#pragma once
// Games played against the computer, as the records a claim carries: found by playing red
// against the real computer, so the server's replay of them must agree.

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace xqtest {

// A match won in room 1: six red moves, five replies of the computer (2 s of its pauses).
inline const std::string ROOM1_WIN =
    "r,1,7,4,7|b,1,2,4,2|r,4,7,4,3|b,3,0,4,1|r,7,7,7,5|b,7,0,6,2|r,4,3,4,4|b,0,0,0,1|r,7,5,6,5|"
    "b,6,2,7,0|r,6,5,6,0";
inline constexpr int ROOM1_WIN_PAUSE_MS = 5 * 400;

// The protocol's json field for a record.
inline std::string recordJson(const std::string& steps) {
    return nlohmann::json{{"steps", steps}}.dump();
}

// A won record of endgame level 1-100 (tests/data/endgame_wins.txt); empty when there is none.
inline std::string endgameWin(int level) {
    std::ifstream in(std::string(XQ_TEST_DATA_DIR) + "/endgame_wins.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        int n = 0;
        std::string steps;
        if (s >> n >> steps && n == level) return steps;
    }
    return "";
}

}  // namespace xqtest
