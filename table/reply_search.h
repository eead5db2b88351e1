// The computer's reply as a worker job: the search on a copy of the model's board, and the
// report the table logs when it answers. Node-free; the job touches nothing but its copies.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "table/game_model.h"

namespace xq {

// Everything the search needs, copied from the model when the computer's turn begins.
struct ReplyRequest {
    XQ::ChessGrid grid;
    XQ::BoardMap territory;
    int boardType = 2;
    int level = 1;  // the room (1-4) or 5 in an endgame
    XQ::Player ai = XQ::Player::BLACK, man = XQ::Player::RED;
    int chessSum = 0;
    int steps = 0;
    AI::Sleeper pause;
};

struct ReplyResult {
    XQ::MoveList moves;  // empty: the computer has nothing to offer
    double seconds = 0;
    int num = 0;
    bool ot = false;
    std::string stepSum;
    int chessSum = 0;
};

ReplyRequest MakeReplyRequest(const GameModel& model, int level, AI::Sleeper pause);
// Runs the search (and its pause); for a worker thread.
ReplyResult SearchReply(const ReplyRequest& request);
// The player's hint: the capture of black's general when it stands en prise, else the first
// move of a short search for the player (no pause). None when the player has no move. For a
// worker thread, on a copy of the model.
std::optional<XQ::BoardCoordMove> FindHint(const GameModel& model);
// The lines the table logs about a search: time, nodes, speed, screening, result count.
std::vector<std::string> ReplyReport(const ReplyResult& r);

}  // namespace xq
