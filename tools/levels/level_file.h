// Level files: one JSON object whose "state" lists the pieces on the board, each as
// {"c": "r" | "b", "n": kind in lower case, "pos": file digit then rank digit}, BoardType 2.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rules/fen.h"

namespace xqcli {

struct LevelError {
    std::string message;
};

// Reads a level's text into a position with red to move. Any letter case of a kind is accepted;
// only the exact "r" is red; characters of "pos" after the second are ignored, as the table does.
std::optional<LevelError> ParseLevel(std::string_view text, XQ::Position& out);
std::optional<LevelError> LoadLevel(const std::string& path, XQ::Position& out);
// The level text of a position: pieces in scan order, red first.
std::string WriteLevel(const XQ::Position& p);

}  // namespace xqcli
