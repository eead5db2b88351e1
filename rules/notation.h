// Moves as players write them: Chinese notation (炮二平五, 马8进7) and ICCS coordinates (h2e2).
//
// Chinese notation names the piece, the file it stands on, the direction (进 towards the other
// side, 退 back, 平 along the rank) and either the file it goes to (平, and the diagonal movers
// 马 相 仕 always) or the ranks it travels. Red counts files 一…九 from red's right, black 1…9
// from black's right. Pieces of a kind sharing a file are told apart from the front: 前/后 for
// two, 前/中/后 for three, 一…五 (red) or 1…5 (black) for more; when soldiers are doubled on
// more than one file, the prefix is followed by the file instead of the piece (前三进一).
//
// ICCS names squares by file a…i from red's left and rank 0…9 from red's back rank.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rules/fen.h"

namespace XQ {

// Why a text is not a legal move of the position: names the fault.
struct NotationError {
    std::string message;
};

// The Chinese text of m, a move of the piece on its origin square (empty when there is none).
std::string ToChinese(const Position& p, const BoardCoordMove& m, int BoardType);

// The ICCS text of m, e.g. "h2e2".
std::string ToIccs(const BoardCoordMove& m, int BoardType);

// Reads a Chinese move of p.side into out. Traditional forms (車 馬 傌 俥 砲 帥 將 進 後) and
// full-width digits are accepted. Refuses a text that names no legal move of p.side, or more
// than one.
std::optional<NotationError> ParseChinese(const Position& p, std::string_view text, int BoardType,
                                          BoardCoordMove& out);

// Reads an ICCS move of p.side ("h2e2", "H2-E2") into out; refuses one that is not legal.
std::optional<NotationError> ParseIccs(const Position& p, std::string_view text, int BoardType,
                                       BoardCoordMove& out);

// Does the text look like ICCS coordinates rather than Chinese?
bool IsIccsText(std::string_view text);

}  // namespace XQ
