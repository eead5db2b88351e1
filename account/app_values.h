// The app-wide values the account reads and keeps up to date (the game's App.FROM,
// App.offlineSum, ...). They live here, not with App in the shell, because the account sits
// below the shell. Main thread only.
#pragma once

#include <string>

namespace xq {

struct AppValues {
    static inline std::string FROM;
    static inline std::string WXID;
    static inline std::string VERSION;
    static inline std::string CHANNEL;
    static inline std::string OAID = "none";
    static inline std::string PKNAME;
    // Beans the accumulated offline time is worth; kept by UserInfo::setOffline.
    static inline int offlineSum = 0;
};

// The product flavour, fixed for a build. It lives here, under both the shell's shared game
// values (Exchange derives from ExchangeValues) and the ad controller that reads it.
enum class VERSION : int { V550_ORIGIN = 0, V550_AD = 1, V560 = 2 };

struct ExchangeValues {
    static inline VERSION Version = VERSION::V550_ORIGIN;
};

// Event names for UserInfo::ReportEvent.
struct ReportValue {
    static inline const std::string open_app = "open_app";
    static inline const std::string user_sex = "user_sex";
};

}  // namespace xq
