// The record of a game at the table in the notation players read: one Chinese text per
// half-move (炮二平五, 马8进7), worked out from the model's history.
#pragma once

#include <string>
#include <vector>

#include "table/game_model.h"

namespace xq {

// The Chinese text of m, a move of the piece on its origin square of grid, with the files
// counted as the table shows them.
std::string MoveText(const XQ::ChessGrid& grid, const XQ::BoardCoordMove& m, int BoardType);

// The moves of the game so far, in order.
std::vector<std::string> RecordMoves(const GameModel& model);

// What a report of the game's result carries to the server in its json field, so that the
// server can replay it: {"steps": "r,1,7,4,7|b,1,2,4,2|..."}, the moves from the game's start
// in the steps notation (rules/steps.h).
std::string ClaimRecord(const GameModel& model);

// The last count moves as numbered pairs ("12. 车一平二 马8进7"), one pair a line unless
// between says otherwise; an odd start opens with black's move alone ("12. … 马8进7").
std::string RecordText(const std::vector<std::string>& moves, size_t count,
                       const std::string& between = "\n");

}  // namespace xq
