#include "table/game_record.h"

#include <nlohmann/json.hpp>

#include "rules/board.h"
#include "rules/notation.h"
#include "rules/steps.h"

namespace xq {

namespace {

// The table draws file 0 on red's right hand (one board_space serves both axes, and red's ranks
// lie at the bottom); the notation counts files from red's left, as FEN and ICCS do. Moves are
// named on the mirrored board, so the record reads as the player sees the board.
XQ::BoardCoord mirror(XQ::BoardCoord c) {
    return {XQ::maxX - 1 - c.x, c.y};
}

XQ::Position mirrored(const XQ::ChessGrid& g, XQ::Player side) {
    XQ::Position p{XQ::EmptyGrid(), side};
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y) {
            XQ::BoardCoord at = mirror({x, y});
            p.cis[at.x][at.y] = g[x][y];
            p.cis[at.x][at.y].coordinate = at;
        }
    return p;
}

}  // namespace

std::string MoveText(const XQ::ChessGrid& grid, const XQ::BoardCoordMove& m, int BoardType) {
    const XQ::ChessInfo& mover = grid[m.state_old.x][m.state_old.y];
    return XQ::ToChinese(mirrored(grid, mover.color), {mirror(m.state_old), mirror(m.state_new)},
                         BoardType);
}

std::string ClaimRecord(const GameModel& model) {
    std::string steps;
    for (const XQ::StepRecord& r : model.stepRecords()) {
        if (!steps.empty()) steps += '|';
        steps += XQ::WriteStep(r.activer.color, MoveOf(r));
    }
    return nlohmann::json{{"steps", steps}}.dump();
}

std::vector<std::string> RecordMoves(const GameModel& model) {
    // The history holds the moves, not the positions they were made in: take a copy back to
    // the start and replay it, naming each move on the board it was made on.
    GameModel replay = model;
    while (replay.undo()) {
    }
    std::vector<std::string> moves;
    for (const XQ::StepRecord& r : model.stepRecords()) {
        XQ::BoardCoordMove m = MoveOf(r);
        moves.push_back(MoveText(replay.grid(), m, replay.boardType()));
        replay.make(m);
    }
    return moves;
}

std::string RecordText(const std::vector<std::string>& moves, size_t count,
                       const std::string& between) {
    size_t first = moves.size() > count ? moves.size() - count : 0;
    std::string text;
    for (size_t i = first; i < moves.size(); ++i) {
        bool red = i % 2 == 0;
        if (red || i == first) {
            if (!text.empty()) text += between;
            text += std::to_string(i / 2 + 1) + ". ";
            if (!red) text += "… ";
        } else {
            text += " ";
        }
        text += moves[i];
    }
    return text;
}

}  // namespace xq
