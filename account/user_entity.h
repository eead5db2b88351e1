// The player record as the server sends it. Field names are the JSON keys of the answers;
// flags are the texts "0" and "1", amounts and counts ints. The defaults are those of a record
// the server has not filled in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xq {

struct UserEntity {
    struct User {
        std::string id;
        std::string unionid;  // empty: no account
        std::string nickname;
        std::string headimgurl;
        int dou1 = 0;
        int dou2 = 0;
        int win = 0;
        int lose = 0;
        int draw = 0;
        int rank = 1;
        int canju = 0;
    };
    struct Sign {
        int days = 1;
        std::string isSign = "0";
        int num = 0;
        std::string type = "dou1";
        std::string isAdd = "0";
        std::string isToday = "0";
    };
    struct Spin {
        std::string pos = "p1";
        std::string isPrize = "0";
        int num = 0;
        std::string type = "dou1";
    };
    struct ActData {
        std::string steps = "0";
    };

    std::string result;
    User user;
    std::optional<std::vector<Sign>> sign;
    std::optional<std::vector<Spin>> spin;
    ActData actdata;
};

// Reads an answer into a fresh record, field by field: absent fields keep their defaults,
// unknown ones are ignored, a leading UTF-8 byte-order mark is skipped. Absent when the text is
// not a JSON object or a known field has the wrong type (or an int out of range).
std::optional<UserEntity> readUserEntity(std::string_view text);

// The answers of the login endpoints, read as text fields.
struct LoginAnswer {
    std::string result;
    // From "content"; all three present only when the answer carried them.
    std::optional<std::string> unionid, nickname, headimgurl;
};
std::optional<LoginAnswer> readLoginAnswer(std::string_view text);

// The session token an answer hands out ("token": 1-128 letters and digits), when it has one.
std::optional<std::string> readSessionToken(std::string_view text);

}  // namespace xq
