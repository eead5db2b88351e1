// Every key the game keeps in the device's key/value store. The tool-count prefixes take "1"
// (endgame pool) or "0" (match pool) behind them; "canju" has no field here.
#pragma once

#include <string>

namespace xq {

struct ConstantValue {
    static inline const std::string APP_IDENTITY = "APP_Identity";
    static inline const std::string APP_PRIVACY = "APP_PRIVACY";
    static inline const std::string USER_TEMPID = "USER_TEMPID";
    static inline const std::string USER_UNIONID = "USER_UNIONID";
    static inline const std::string USER_NICKNAME = "USER_NICKNAME";
    static inline const std::string USER_HEADIMGURL = "USER_HEADIMGURL";
    static inline const std::string USER_SEX = "new_sex";
    static inline const std::string USER_FIRST_PLAY = "new_first_play";
    static inline const std::string APP_BG = "musicSound";
    static inline const std::string APP_EFFECT = "effectSound";
    static inline const std::string OFFLINE_DATE = "OFFLINE_DATE";
    static inline const std::string OFFLINE_SECONDS = "OFFLINE_SECONDS";
    static inline const std::string TEMP_DOU1 = "TEMP_DOU1";
    static inline const std::string TEMP_DOU2 = "TEMP_DOU2";
    // The session token the server gave the stored account.
    static inline const std::string USER_TOKEN = "USER_TOKEN";
    // A secret this install made once and sends with its registrations: a registration's lost
    // answer (its token) is given again only to the device that sent it.
    static inline const std::string DEVICE_PROOF = "DEVICE_PROOF";
    // "ID AMOUNT": the pending amount sent with a request id and not yet acknowledged.
    static inline const std::string TEMP_DOU1_SENT = "TEMP_DOU1_SENT";
    // The results of play the server has not answered yet (ResultQueue).
    static inline const std::string RESULTS_PENDING = "RESULTS_PENDING";
    static inline const std::string GAME_RESTART = "GAME_RESTART";
    static inline const std::string GAME_HINT = "GAME_HINT";
    static inline const std::string GAME_RETRY = "GAME_RETRY";
    static inline const std::string GAME_TYPE = "GAME_TYPE";
};

}  // namespace xq
