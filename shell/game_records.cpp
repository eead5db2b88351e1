/*
 * Keeps finished games as one JSON text in the store and renders a record as a title, an export
 * text and a file name. Adding a record reads the whole list through LoadRecords, changes it in
 * memory and writes it all back. The text functions work on the record alone and need no store.
 */
#include "shell/game_records.h"

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/store.h"
#include "shell/rooms.h"

namespace xq {

namespace {

const std::string KEY = "GAME_RECORDS";

// The keys must match those fromJson reads; one missing here makes the record unreadable on the
// next load.
nlohmann::json toJson(const GameRecord& r) {
    return {{"date", r.date},         {"mode", r.mode},     {"level", r.level},
            {"opponent", r.opponent}, {"result", r.result}, {"win", r.win},
            {"start", r.start},       {"steps", r.steps},   {"fen", r.fen},
            {"chinese", r.chinese},   {"iccs", r.iccs}};
}

// Both at() on a missing key and get() on a wrong type throw, so one bad field rejects the record.
// On false r may be half filled and must be dropped. A new field read with at() would reject
// records stored without it.
bool fromJson(const nlohmann::json& j, GameRecord& r) {
    if (!j.is_object()) return false;
    try {
        r.date = j.at("date").get<std::string>();
        r.mode = j.at("mode").get<std::string>();
        r.level = j.at("level").get<int>();
        r.opponent = j.at("opponent").get<std::string>();
        r.result = j.at("result").get<std::string>();
        r.win = j.at("win").get<bool>();
        r.start = j.at("start").get<std::string>();
        r.steps = j.at("steps").get<std::string>();
        r.fen = j.at("fen").get<std::string>();
        r.chinese = j.at("chinese").get<std::vector<std::string>>();
        r.iccs = j.at("iccs").get<std::vector<std::string>>();
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    return true;
}

}  // namespace

std::vector<GameRecord> LoadRecords(const KeyValueStore& store) {
    std::vector<GameRecord> out;
    const std::string text = store.getString(KEY);
    if (text.empty()) return out;
    // With false as the third argument bad text gives a discarded value instead of an exception;
    // that is no array either, so the next test catches both cases.
    nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
    if (!list.is_array()) {
        logWarning("game records: the stored list is unreadable; it is left as it is");
        return out;
    }
    for (const auto& j : list) {
        GameRecord r;
        if (fromJson(j, r))
            out.push_back(std::move(r));
        else
            logWarning("game records: an unreadable record is skipped");
    }
    return out;
}

void AddRecord(KeyValueStore& store, const GameRecord& r) {
    std::vector<GameRecord> records = LoadRecords(store);
    records.insert(records.begin(), r);
    // With 50 stored, the insert makes 51 and this cuts the last, which is the oldest.
    if (records.size() > MAX_RECORDS) records.resize(MAX_RECORDS);
    nlohmann::json list = nlohmann::json::array();
    for (const GameRecord& g : records) list.push_back(toJson(g));
    store.setString(KEY, list.dump());
}

std::string RecordTitle(const GameRecord& r) {
    if (r.mode == "match")
        return std::string(RoomOf(r.level).name) + (r.opponent.empty() ? "" : " 对 " + r.opponent);
    if (r.mode == "daily") return "每日一题";
    // Any mode besides "match" and "daily" is titled as a level; 0 or below means a self-made one.
    return r.level > 0 ? "残局 第" + std::to_string(r.level) + "关" : "残局 自制关";
}

std::string ExportText(const GameRecord& r) {
    std::string text = "[" + RecordTitle(r) + "]\n";
    text += "日期：" + r.date + "\n";
    text += "FEN：" + r.fen + "\n";
    // An even i opens a numbered line and an odd i ends it: i = 2 starts "2. " because 2 / 2 + 1 =
    // 2. After an odd number of moves the line is still open, so the newline is added below. A
    // move without an iccs entry is printed without coordinates.
    for (size_t i = 0; i < r.chinese.size(); ++i) {
        const std::string iccs = i < r.iccs.size() ? " (" + r.iccs[i] + ")" : "";
        if (i % 2 == 0)
            text += std::to_string(i / 2 + 1) + ". " + r.chinese[i] + iccs;
        else
            text += "  " + r.chinese[i] + iccs + "\n";
    }
    if (r.chinese.size() % 2 == 1) text += "\n";
    text += "结果：" + r.result + "\n";
    return text;
}

std::string ExportFileName(const GameRecord& r) {
    std::string stamp;
    for (char c : r.date)
        if (c >= '0' && c <= '9') stamp += c;
    // "yyyy-MM-dd HH:mm:ss" leaves 14 digits, split into 8 for the day and 6 for the time. Other
    // lengths get no dash, and no digits at all give "xiangqi-record.txt".
    if (stamp.size() == 14) stamp.insert(8, "-");
    return "xiangqi-" + (stamp.empty() ? std::string("record") : stamp) + ".txt";
}

}  // namespace xq
