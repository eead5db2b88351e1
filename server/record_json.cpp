#include "server/record_json.h"

namespace xqs {

using nlohmann::json;

namespace {

const char* flagText(bool b) {
    return b ? "1" : "0";
}

json userJson(const Player* p) {
    if (!p) {
        return {{"id", ""},  {"unionid", ""}, {"nickname", ""}, {"headimgurl", ""},
                {"dou1", 0}, {"dou2", 0},     {"win", 0},       {"lose", 0},
                {"draw", 0}, {"rank", 1},     {"canju", 0}};
    }
    return {{"id", std::to_string(p->id)},
            {"unionid", p->uid},
            {"nickname", p->nickname},
            {"headimgurl", p->headimgurl},
            {"dou1", p->dou1},
            {"dou2", p->dou2},
            {"win", p->win},
            {"lose", p->lose},
            {"draw", p->draw},
            {"rank", rankForWins(p->win)},
            {"canju", p->canju}};
}

json signJson(const SignCalendar* cal) {
    json list = json::array();
    if (!cal) return list;
    for (int day = 1; day <= SIGN_DAYS; ++day) {
        const SignedDay* d = cal->find(day);
        list.push_back({{"days", day},
                        {"isSign", flagText(d != nullptr)},
                        {"num", SIGN_REWARD[day - 1]},
                        {"type", "dou1"},
                        {"isAdd", flagText(d && d->boxOpened)},
                        {"isToday", flagText(day == cal->todayEntry)}});
    }
    return list;
}

json spinJson(bool present, int prizeSlot) {
    json list = json::array();
    if (!present) return list;
    for (int i = 0; i < SPIN_SLOTS; ++i) {
        std::string pos = "p";
        pos += std::to_string(i + 1);
        list.push_back({{"pos", pos},
                        {"isPrize", flagText(i == prizeSlot)},
                        {"num", SPIN_REWARD[i]},
                        {"type", "dou1"}});
    }
    return list;
}

}  // namespace

json recordAnswer(const std::string& result, const Player* player, const SignCalendar* calendar,
                  int prizeSlot) {
    return {{"result", result},
            {"user", userJson(player)},
            {"sign", signJson(calendar)},
            {"spin", spinJson(player != nullptr, prizeSlot)},
            {"actdata", {{"steps", "0"}}}};
}

json errorAnswer(const std::string& msg) {
    return {{"result", "error"}, {"msg", msg}};
}

}  // namespace xqs
