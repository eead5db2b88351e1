// Level files: one JSON object whose "state" lists the pieces on the board, each as
// {"c": "r" | "b", "n": kind, "pos": file digit then rank digit}; empty squares are not listed.
// Red is the player (BoardType 2, ranks 5..9) and moves first.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/fen.h"

namespace XQ {

// Why a text is not a level: names the entry and the field, e.g. state[3] "pos": ...
struct LevelError {
    std::string message;
};

// Reads a level's text into a position with red to move. A kind is its member name in any
// letter case; only the exact "r" is red; characters of "pos" after the second are ignored.
// order, when given, receives the squares of the pieces in the file's order.
std::optional<LevelError> ParseLevel(std::string_view text, Position& out,
                                     std::vector<BoardCoord>* order = nullptr);
// The level text of a position: pieces in scan order, red first, kinds in lower case.
std::string WriteLevel(const Position& p);
// The level text of pieces in the order given (the editor writes its board's order).
std::string WriteLevel(const std::vector<ChessInfo>& pieces);

// The proven lines of the levels (the resource "lines"): one JSON object from the level number
// to its line in the move record's steps ("r,4,5,3,5|b,..."), red's move first and last.
using LevelLines = std::map<int, std::vector<BoardCoordMove>>;
std::optional<LevelError> ParseLevelLines(std::string_view text, LevelLines& out);

}  // namespace XQ
