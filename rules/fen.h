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

// What ParseFen refuses besides malformed text: by default also a board no set of pieces can
// hold (rules/setup.h PieceSetFault); TEXT_ONLY reads any board, e.g. one whose general was taken.
enum class FenCheck : int32_t { PIECE_SET, TEXT_ONLY };

// Reads fen into out. With BoardType 2 row i is rank y = i; with BoardType 1 it is y = 9 - i.
// On failure out is unchanged.
std::optional<FenError> ParseFen(std::string_view fen, int BoardType, Position& out,
                                 FenCheck check = FenCheck::PIECE_SET);
std::string ToFen(const Position& p, int BoardType);

// "red"/"black" (or "r"/"w"/"b") as a side; nullopt for anything else.
std::optional<Player> ParsePlayer(std::string_view text);
// "bing".."jiang" or the FEN letters; case-insensitive.
std::optional<ChessName> ParseChessName(std::string_view text);

}  // namespace XQ
