// Hints of an endgame from its proof: the first move of a shortest forced win from the position
// on the board. While the game follows the level's proven line the line answers at once;
// otherwise the solver searches, within the level's bound, on a worker. Node-free.
#pragma once

#include <optional>
#include <vector>

#include "table/game_model.h"

namespace xq {

// What the table knows of its level's proof: the proven line from the start position (red's
// move first and last; empty when none is shipped) and the longest win the solver looks for.
struct TableProof {
    std::vector<XQ::BoardCoordMove> line;
    int bound = 0;  // 0: no proof (a match)
};

struct ProofHint {
    enum class Kind {
        Move,    // move starts a shortest forced win
        Lost,    // no forced win within the bound is left: 已无必胜
        NoMove,  // the player has no legal move at all
        Unknown  // the search gave up before it knew
    };
    Kind kind = Kind::Unknown;
    XQ::BoardCoordMove move;
};

// The line's next move when the game so far is the line's opening and red is to move.
std::optional<XQ::BoardCoordMove> LineHint(const TableProof& proof, const GameModel& model);
// The hint for red in the model's position: the line's move, else the solver's. For a worker
// thread, on a copy of the model.
ProofHint FindProofHint(const TableProof& proof, const GameModel& model);

// The line that shows the solution after a failure: the proven line, or the solver's main line
// from the start when none is shipped. Empty when the start holds no forced win within the bound.
std::vector<XQ::BoardCoordMove> SolutionLine(const TableProof& proof, const XQ::ChessGrid& start);

}  // namespace xq
