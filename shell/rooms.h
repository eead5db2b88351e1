// The match rooms 1-4 (Exchange::Level): the stake in gold beans each room plays for. Any other
// room number plays as room 1.
#pragma once

#include <array>
#include <string>

namespace xq {

inline constexpr std::array<int, 4> kRoomStakes = {500, 1000, 1500, 3000};

inline int RoomStake(int room) {
    return room >= 1 && room <= static_cast<int>(kRoomStakes.size()) ? kRoomStakes[room - 1]
                                                                     : kRoomStakes[0];
}

// The stake as the table shows it, e.g. "1500".
inline std::string RoomStakeText(int room) {
    return std::to_string(RoomStake(room));
}

}  // namespace xq
