#include "rules/outcome.h"

#include "rules/check.h"

namespace XQ {

namespace {

bool takesGeneral(const ChessGrid& g, const BoardCoordMove& m, Player side) {
    const ChessInfo& t = g[m.state_new.x][m.state_new.y];
    return t.name == ChessName::JIANG && t.color == Counter(side);
}

// Anywhere on the board: a set-up position may have its general outside the palace files.
bool hasGeneral(Player side, const ChessGrid& g) {
    return !GetChessName(side, ChessName::JIANG, g, 1).empty();
}

// Does side have at least one legal move? Stops at the first one.
bool hasLegalMove(Player side, ChessGrid& g, const BoardMap& map, int BoardType) {
    MoveList buf;
    createMoves(side, BoardType, map, g, buf);
    for (const BoardCoordMove& m : buf) {
        if (takesGeneral(g, m, side)) return true;
        ScopedMove made(g, m);
        if (!Attacks(Counter(side), map, g, BoardType)) return true;
    }
    return false;
}

}  // namespace

MoveList LegalMoves(Player side, const ChessGrid& cis, const BoardMap& BoardArray, int BoardType) {
    ChessGrid g = cis;
    MoveList all, legal;
    createMoves(side, BoardType, BoardArray, g, all);
    for (const BoardCoordMove& m : all) {
        if (takesGeneral(g, m, side)) {
            legal.push_back(m);
            continue;
        }
        ScopedMove made(g, m);
        if (!Attacks(Counter(side), BoardArray, g, BoardType)) legal.push_back(m);
    }
    return legal;
}

bool MoverWins(Player side, const ChessGrid& cis, const BoardMap& BoardArray, int BoardType) {
    const Player other = Counter(side);
    if (!hasGeneral(other, cis) || CheckOnly(other, cis)) return true;
    ChessGrid g = cis;
    return !hasLegalMove(other, g, BoardArray, BoardType);
}

}  // namespace XQ
