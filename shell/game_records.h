// 棋谱: the player's finished games, kept in the local store under "GAME_RECORDS" as one JSON
// array, newest first and at most MAX_RECORDS long (the oldest go). The table adds a record when
// a level or a match ends; the records screen lists, replays and exports them.
#pragma once

#include <string>
#include <vector>

namespace xq {

class KeyValueStore;

struct GameRecord {
    std::string date;      // local "yyyy-MM-dd HH:mm:ss" of the end
    std::string mode;      // "canju" (a level), "match" or "daily"
    int level = 0;         // the level number, the room of a match, the day of a daily puzzle
    std::string opponent;  // the computer's name in a match, "" otherwise
    std::string result;    // the summary's text: "红方胜", "黑方胜" or "红方认输"
    bool win = false;
    std::string start;  // FEN of the start as the table holds it (BoardType 2)
    std::string steps;  // the moves as the replay reads them ("r,4,5,3,5|b,...")
    std::string fen;  // FEN of the start in the notation's orientation (files a..i from red's left)
    std::vector<std::string> chinese, iccs;  // the moves in each notation
};

inline constexpr size_t MAX_RECORDS = 50;

// The stored records, newest first; an unreadable entry is skipped, an unreadable list is empty.
std::vector<GameRecord> LoadRecords(const KeyValueStore& store);
// Puts r first and drops what lies beyond MAX_RECORDS.
void AddRecord(KeyValueStore& store, const GameRecord& r);

// How the list names a record: "第12关", "初级场 对 张三", "每日一题".
std::string RecordTitle(const GameRecord& r);
// The export: the title line, the date, the start as FEN, then the moves numbered in pairs, each
// in Chinese notation with its ICCS coordinates, and the result.
std::string ExportText(const GameRecord& r);
// A file name for the export: "xiangqi-yyyyMMdd-HHmmss.txt" from the record's date.
std::string ExportFileName(const GameRecord& r);

}  // namespace xq
