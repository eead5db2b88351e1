// The four match rooms (Exchange::Level 1-4): the stake each plays for, what the room
// selection asks of the player before it opens the room, and the computer's level (the room
// number). Any other room number plays as room 1.
#pragma once

#include <array>
#include <string>

namespace xq {

struct Room {
    int number;
    int stake;       // gold beans, charged when a match begins
    int minBeans;    // the bean balance needed to enter
    int winsNeeded;  // match wins needed to enter
    const char* name;
};

inline constexpr std::array<Room, 4> kRooms = {{
    {1, 500, 500, 0, "新手场"},
    {2, 1000, 1000, 0, "初级场"},
    {3, 1500, 1500, 0, "中级场"},
    {4, 3000, 3000, 10, "高级场"},
}};

inline const Room& RoomOf(int room) {
    return room >= 1 && room <= static_cast<int>(kRooms.size()) ? kRooms[room - 1] : kRooms[0];
}

inline int RoomStake(int room) {
    return RoomOf(room).stake;
}

// The stake as the table shows it, e.g. "1500".
inline std::string RoomStakeText(int room) {
    return std::to_string(RoomStake(room));
}

}  // namespace xq
