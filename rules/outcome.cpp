#include "rules/outcome.h"

#include "rules/check.h"

namespace XQ {

namespace {

bool takesGeneral(const ChessGrid& g, const BoardCoordMove& m, Player side) {
    const ChessInfo& t = g[m.state_new.x][m.state_new.y];
    return t.name == ChessName::JIANG && t.color == Counter(side);
}

bool hasGeneral(Player side, const ChessGrid& g) {
    for (int x = 3; x <= 5; ++x)
        for (int y = 0; y < maxY; ++y)
            if (g[x][y].color == side && g[x][y].name == ChessName::JIANG) return true;
    return false;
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
