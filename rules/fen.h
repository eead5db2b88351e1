// Positions as FEN text: ten rows, black's back rank first; upper case red.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rules/types.h"

namespace XQ {

inline constexpr std::string_view START_FEN =
    "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1";

struct Position {
    ChessGrid cis;
    Player side = Player::RED;
};

// Why a text is not a position: names the row and the character.
struct FenError {
    std::string message;
};

// Reads fen into out. With BoardType 2 row i is rank y = i; with BoardType 1 it is y = 9 - i.
std::optional<FenError> ParseFen(std::string_view fen, int BoardType, Position& out);
std::string ToFen(const Position& p, int BoardType);

// "red"/"black" (or "r"/"w"/"b") as a side; nullopt for anything else.
std::optional<Player> ParsePlayer(std::string_view text);
// "bing".."jiang" or the FEN letters; case-insensitive.
std::optional<ChessName> ParseChessName(std::string_view text);

}  // namespace XQ
