/*
 * Builds the JSON texts sent to the client, by two routes that must give the same bytes.
 * recordAnswer assembles a json object from small builders for the user, sign and spin parts, and
 * answerText turns such an object into text; recordAnswerText writes the record straight into one
 * string through RecordWriter. A change to a field, its type or its default has to be made on both
 * routes. Apart from the constant rule tables and rankForWins, the output depends on the arguments
 * alone.
 */
#include "server/record_json.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace xqs {

using nlohmann::json;

namespace {

const char* flagText(bool b) {
    return b ? "1" : "0";
}

// The id goes out as text while the counters are numbers, and a null player gives the same keys
// with defaults: an empty id and rank 1.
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

// Days count from 1 but SIGN_REWARD from 0, so day 1 reads SIGN_REWARD[0]. A null calendar gives
// an empty array, not a list of unsigned days.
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

// With prizeSlot -1 no index matches, so each slot says isPrize "0"; with prizeSlot 2 the third
// entry, pos "p3", says "1".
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

// Indent -1 keeps the text on one line and the false leaves non-ASCII characters as UTF-8. Without
// the replace handler dump would throw on a nickname with invalid UTF-8.
std::string answerText(const json& answer) {
    return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

namespace {

// Keys go in the order the json object keeps them (sorted), so that both texts agree.
class RecordWriter {
public:
    explicit RecordWriter(std::string& out) : out_(out) {}
    RecordWriter& raw(std::string_view s) {
        out_.append(s);
        return *this;
    }
    RecordWriter& num(int64_t v) {
        // The longest int64_t text, "-9223372036854775808", takes 20 characters, so to_chars fits
        // and ec needs no check.
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
        out_.append(buf, end);
        return *this;
    }
    // Plain text is copied; anything that needs escaping or checking goes through the library.
    RecordWriter& str(const std::string& s) {
        bool plain = std::all_of(s.begin(), s.end(), [](char c) {
            auto u = static_cast<unsigned char>(c);
            return u >= 0x20 && u < 0x80 && c != '"' && c != '\\';
        });
        // The library's text brings its own quotes, so this path returns before the ones below are
        // added.
        if (!plain) return raw(answerText(json(s)));
        out_.push_back('"');
        out_.append(s);
        out_.push_back('"');
        return *this;
    }

private:
    std::string& out_;
};

}  // namespace

std::string recordAnswerText(const std::string& result, const Player* player,
                             const SignCalendar* calendar, int prizeSlot,
                             const std::string* token) {
    std::string out;
    out.reserve(1536);
    RecordWriter w(out);
    // Sorted, the keys run actdata, result, sign, spin, token, user; a new key belongs at its
    // sorted place, or the text stops matching answerText(recordAnswer(...)).
    w.raw(R"({"actdata":{"steps":"0"},"result":)").str(result).raw(R"(,"sign":[)");
    if (calendar) {
        for (int day = 1; day <= SIGN_DAYS; ++day) {
            const SignedDay* d = calendar->find(day);
            if (day > 1) w.raw(",");
            w.raw(R"({"days":)").num(day);
            w.raw(R"(,"isAdd":")").raw(flagText(d && d->boxOpened));
            w.raw(R"(","isSign":")").raw(flagText(d != nullptr));
            w.raw(R"(","isToday":")").raw(flagText(day == calendar->todayEntry));
            w.raw(R"(","num":)").num(SIGN_REWARD[day - 1]).raw(R"(,"type":"dou1"})");
        }
    }
    w.raw(R"(],"spin":[)");
    if (player) {
        for (int i = 0; i < SPIN_SLOTS; ++i) {
            if (i > 0) w.raw(",");
            w.raw(R"({"isPrize":")").raw(flagText(i == prizeSlot));
            w.raw(R"(","num":)").num(SPIN_REWARD[i]);
            w.raw(R"(,"pos":"p)").num(i + 1).raw(R"(","type":"dou1"})");
        }
    }
    w.raw("]");
    if (token) w.raw(R"(,"token":)").str(*token);
    // These defaults repeat the ones in userJson and have to change together with them.
    if (!player) {
        w.raw(R"(,"user":{"canju":0,"dou1":0,"dou2":0,"draw":0,"headimgurl":"","id":"",)"
              R"("lose":0,"nickname":"","rank":1,"unionid":"","win":0}})");
        return out;
    }
    w.raw(R"(,"user":{"canju":)").num(player->canju);
    w.raw(R"(,"dou1":)").num(player->dou1);
    w.raw(R"(,"dou2":)").num(player->dou2);
    w.raw(R"(,"draw":)").num(player->draw);
    w.raw(R"(,"headimgurl":)").str(player->headimgurl);
    w.raw(R"(,"id":")").num(player->id).raw("\"");
    w.raw(R"(,"lose":)").num(player->lose);
    w.raw(R"(,"nickname":)").str(player->nickname);
    w.raw(R"(,"rank":)").num(rankForWins(player->win));
    w.raw(R"(,"unionid":)").str(player->uid);
    w.raw(R"(,"win":)").num(player->win).raw("}}");
    return out;
}

json errorAnswer(const std::string& msg) {
    return {{"result", "error"}, {"msg", msg}};
}

}  // namespace xqs
