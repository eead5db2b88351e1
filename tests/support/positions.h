// Positions for tests: FEN fixtures and reproducible random legal playouts.
#pragma once

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "rules/board.h"
#include "rules/fen.h"
#include "rules/outcome.h"
#include "rules/perft.h"

namespace xqtest {

// Any board, so fixtures can show a taken general or a set out of the ordinary.
inline XQ::Position Pos(const std::string& fen, int boardType = 2) {
    XQ::Position p;
    if (auto err = XQ::ParseFen(fen, boardType, p, XQ::FenCheck::TEXT_ONLY))
        throw std::runtime_error(fen + ": " + err->message);
    return p;
}

// Positions reached by random legal moves from a few roots, both sides to move. Playouts stop
// when the side to move has no legal move. Same seed, same positions.
inline std::vector<XQ::Position> RandomPositions(int count, unsigned seed, int boardType = 2) {
    static const char* ROOTS[] = {
        "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w",
        "r1ba1a3/4kn3/2n1b4/pNp1p1p1p/4c4/6P2/P1P2R2P/1CcC5/9/2BAKAB2 w",
        "3k5/4a4/4ba3/9/2c6/9/4C4/4B4/4A4/2C1K4 w",
        "4ka3/4a4/9/9/4N4/p8/9/4C3c/7n1/2BK5 w",
        "3ak4/4a4/9/9/9/2R6/9/9/4r4/4K4 b",
    };
    std::mt19937 rng(seed);
    std::vector<XQ::Position> out;
    XQ::BoardMap map = XQ::CreateBoardArray(boardType);
    while (static_cast<int>(out.size()) < count) {
        XQ::Position p = Pos(ROOTS[out.size() % std::size(ROOTS)], boardType);
        int plies = static_cast<int>(rng() % 60);
        for (int i = 0; i < plies; ++i) {
            XQ::MoveList legal = XQ::LegalMoves(p.side, p.cis, map, boardType);
            if (legal.empty()) break;
            const XQ::BoardCoordMove& m = legal[rng() % legal.size()];
            XQ::MoveTemp(m.state_old, m.state_new, p.cis);
            p.side = XQ::Counter(p.side);
        }
        out.push_back(p);
    }
    return out;
}

}  // namespace xqtest
