/*
 * Turns server answers into typed values, refusing what does not fit. Each text goes through
 * parseObject first; then the overloaded read functions, chosen by the type of the target field,
 * take over, and readObject and readList apply them to nested objects and arrays. A false from one
 * reader stops the && chain. The record is filled as a local value, so a caller of readUserEntity
 * gets a whole record or none, never a half-read one.
 */
#include "account/user_entity.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <nlohmann/json.hpp>

namespace xq {

using nlohmann::json;

namespace {

std::optional<json> parseObject(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // The false turns exceptions off: a malformed text gives a discarded value, tested on the next
    // line.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    return doc;
}

// Each reader leaves out untouched when the key is absent and answers false on a wrong type.
bool read(const json& o, const char* key, std::string& out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

bool read(const json& o, const char* key, int& out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    // Unsigned values are compared as unsigned. Read as signed, 18446744073709551615 would turn
    // into -1 and pass the range check below.
    if (it->is_number_unsigned()) {
        auto v = it->get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
        out = static_cast<int>(v);
        return true;
    }
    // A number with a fraction part is refused even when it is whole, such as 3.0.
    if (!it->is_number_integer()) return false;
    auto v = it->get<int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
}

bool read(const json& o, UserEntity::User& u) {
    return read(o, "id", u.id) && read(o, "unionid", u.unionid) &&
           read(o, "nickname", u.nickname) && read(o, "headimgurl", u.headimgurl) &&
           read(o, "dou1", u.dou1) && read(o, "dou2", u.dou2) && read(o, "win", u.win) &&
           read(o, "lose", u.lose) && read(o, "draw", u.draw) && read(o, "rank", u.rank) &&
           read(o, "canju", u.canju);
}

bool read(const json& o, UserEntity::Sign& s) {
    return read(o, "days", s.days) && read(o, "isSign", s.isSign) && read(o, "num", s.num) &&
           read(o, "type", s.type) && read(o, "isAdd", s.isAdd) && read(o, "isToday", s.isToday);
}

bool read(const json& o, UserEntity::Spin& s) {
    return read(o, "pos", s.pos) && read(o, "isPrize", s.isPrize) && read(o, "num", s.num) &&
           read(o, "type", s.type);
}

bool read(const json& o, UserEntity::ActData& a) {
    return read(o, "steps", a.steps);
}

template <class T>
bool readObject(const json& o, const char* key, T& out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    // A key that is present but null is not an object and fails the read.
    return it->is_object() && read(*it, out);
}

template <class T>
bool readList(const json& o, const char* key, std::optional<std::vector<T>>& out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_array()) return false;
    // Items are gathered aside, so a bad element leaves out as it was. An empty array gives an
    // empty list, while an absent key leaves the optional unset.
    std::vector<T> items;
    for (const json& e : *it) {
        T item;
        if (!e.is_object() || !read(e, item)) return false;
        items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
}

}  // namespace

std::optional<UserEntity> readUserEntity(std::string_view text) {
    auto doc = parseObject(text);
    if (!doc) return std::nullopt;
    UserEntity e;
    if (!read(*doc, "result", e.result) || !readObject(*doc, "user", e.user) ||
        !readList(*doc, "sign", e.sign) || !readList(*doc, "spin", e.spin) ||
        !readObject(*doc, "actdata", e.actdata))
        return std::nullopt;
    return e;
}

std::optional<LoginAnswer> readLoginAnswer(std::string_view text) {
    auto doc = parseObject(text);
    if (!doc) return std::nullopt;
    LoginAnswer a;
    if (!read(*doc, "result", a.result)) return std::nullopt;
    auto content = doc->find("content");
    if (content != doc->end() && content->is_object()) {
        std::string unionid, nickname, headimgurl;
        // All three texts or none: if one is missing or has the wrong type, none is set, yet the
        // answer as a whole is still returned. Callers may rely on this and test only one of them.
        bool texts = content->contains("unionid") && content->contains("nickname") &&
                     content->contains("headimgurl") && read(*content, "unionid", unionid) &&
                     read(*content, "nickname", nickname) &&
                     read(*content, "headimgurl", headimgurl);
        if (texts) {
            a.unionid = unionid;
            a.nickname = nickname;
            a.headimgurl = headimgurl;
        }
    }
    return a;
}

std::optional<std::string> readSessionToken(std::string_view text) {
    auto doc = parseObject(text);
    if (!doc) return std::nullopt;
    auto it = doc->find("token");
    if (it == doc->end() || !it->is_string()) return std::nullopt;
    std::string token = it->get<std::string>();
    // The token later goes into an HTTP header, where a space or line break would change the
    // header's meaning. The lambda takes unsigned char because isalnum is undefined for negative
    // values.
    bool clean = !token.empty() && token.size() <= 128 &&
                 std::all_of(token.begin(), token.end(),
                             [](unsigned char c) { return std::isalnum(c) != 0; });
    if (!clean) return std::nullopt;
    return token;
}

}  // namespace xq
