// The app's values the account reads and keeps up to date (the game's App.FROM,
// App.offlineSum, ...). The type lives here, not with App in the shell, because the account sits
// below the shell; the one instance is the App of the run's context, which hands it to the
// account (UserInfo::setValues). Main thread only.
#pragma once

#include <string>

namespace xq {

struct AppValues {
    std::string FROM;
    std::string WXID;
    std::string VERSION;
    std::string CHANNEL;
    std::string OAID = "none";
    std::string PKNAME;
    // Beans the accumulated offline time is worth; kept by UserInfo::setOffline.
    int offlineSum = 0;
};

// The product flavour, fixed for a build. It lives here, under both the shell's shared game
// values (Exchange::Version) and the ad controller that reads it.
enum class VERSION : int { V550_ORIGIN = 0, V550_AD = 1, V560 = 2 };

// Event names for UserInfo::ReportEvent.
struct ReportValue {
    static inline const std::string open_app = "open_app";
    static inline const std::string user_sex = "user_sex";
};

}  // namespace xq
