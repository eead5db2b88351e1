// Recognition of what a move achieved: check, mate, no safe move, and the named mating patterns.
#pragma once

#include <string_view>

#include "rules/check.h"

namespace XQ {

// Effect names shared with the piece view and the sounds.
inline constexpr std::string_view CHI = "chi";
inline constexpr std::string_view JIANGJUN = "JiangJun";
inline constexpr std::string_view JUESHA = "JueSha";
inline constexpr std::string_view KUNBI = "KunBi";
inline constexpr std::string_view SHUANGPAO = "ShuangPao";
inline constexpr std::string_view SHUANGJUCUO = "ShuangJuCuo";

// player has just moved a piece of kind cn; cis is the position after the move (not changed).
// Kill is the win rule (MoverWins); the list names the check, its pattern and a mate.
EffectInfo GetTypes(Player player, const ChessGrid& cis, const BoardMap& BoardArray, int BoardType,
                    ChessName cn);

// Does player show pattern t ("ShuangPao" or "ShuangJuCuo") against the opposing general?
// True for any t when the other side has no general.
bool GetMode(Player player, const ChessGrid& cis, const BoardMap& BoardArray, int BoardType,
             std::string_view t);

// The weaker cannon test of the root screening: two cannons, one facing the general with at
// least one open square between. True for any t when the other side has no general.
bool GetModeLow(Player player, const ChessGrid& cis, const BoardMap& BoardArray, int BoardType,
                std::string_view t);

}  // namespace XQ
