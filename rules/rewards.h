// The factors of the game's grants, as the game shows them and its server credits them: a
// watched video multiplies the sign-in, the offline earnings and a won match's payout, a bonus
// box doubles its day's sign-in, and offline time earns a bean per few seconds. Plain numbers,
// so the server (which of the client's code reads only rules/ and ai/) and the game share them.
#pragma once

namespace XQ {

inline constexpr int SIGN_VIDEO_FACTOR = 5;
inline constexpr int SIGN_BOX_FACTOR = 2;
inline constexpr int OFFLINE_VIDEO_FACTOR = 3;
inline constexpr int WIN_VIDEO_FACTOR = 3;
inline constexpr int OFFLINE_SECONDS_PER_BEAN = 8;
// The most beans offline time earns before it is claimed.
inline constexpr int OFFLINE_MAX = 500;

}  // namespace XQ
