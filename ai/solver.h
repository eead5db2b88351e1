// The endgame solver: does red, to move, win within N red moves against every black defence,
// under the game table's rules? Red is the player (BoardType 2, ranks 5..9) and moves first.
// A move is legal when its movement rule allows it and the mover's general is not attacked
// afterwards; taking the enemy general is always allowed and wins. A side also wins when the
// other side, to move, has no legal move or is down to its bare general (rules/outcome.h).
// There is no draw.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "rules/fen.h"

namespace levels {

inline constexpr int BOARD_TYPE = 2;

struct Verdict {
    int winIn = 0;  // shortest win in red moves; 0 when none within the limit
    std::vector<XQ::BoardCoordMove> firstMoves;  // every first move that wins in winIn
    uint64_t nodes = 0;
};

// A depth-first AND/OR prover with iterative deepening. Black is searched full-width; red's
// moves are ordered checks first, then captures. The table remembers, per position (two
// independent 64-bit keys, red to move), the shortest depth proven won and the deepest depth
// proven not won, so it can only repeat what was proven. One solver works on one position
// at a time; it may be reused for others and keeps what it learnt.
class Solver {
public:
    Solver();
    ~Solver();
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;

    // Does red, to move in p, win within n red moves?
    bool winsWithin(const XQ::Position& p, int n);
    // Shortest win up to maxMoves and every first move that achieves it.
    Verdict solve(const XQ::Position& p, int maxMoves);
    // The first move (in the solver's order) of a shortest win up to maxMoves.
    std::optional<XQ::BoardCoordMove> bestMove(const XQ::Position& p, int maxMoves);
    // Shortest win, red's move, black's most stubborn reply, ... ending with red's winning move.
    std::vector<XQ::BoardCoordMove> mainLine(const XQ::Position& p, int maxMoves);

    // Gives up (answers "not proven") once this many nodes have been searched in one call;
    // 0 means no budget. Only for the generator: an aborted search proves nothing either way.
    void setNodeBudget(uint64_t budget) { budget_ = budget; }
    bool aborted() const { return aborted_; }
    uint64_t nodes() const { return nodes_; }

private:
    struct Entry;
    struct Search;
    bool redWins(XQ::ChessGrid& g, int n, int ply);
    bool blackLoses(XQ::ChessGrid& g, int n, int ply);
    bool winsAtOnce(XQ::ChessGrid& g, int ply);
    bool blackCanMove(XQ::ChessGrid& g, int ply);
    Entry* probe(uint64_t k1, uint64_t k2);
    void begin();

    std::unique_ptr<Search> s_;
    uint64_t nodes_ = 0;
    uint64_t budget_ = 0;
    bool aborted_ = false;
};

// XQ::LegalMoves and XQ::MoverWins on the solver's board (BoardType 2).
XQ::MoveList GameMoves(XQ::Player side, const XQ::ChessGrid& cis);
bool MoverWins(XQ::Player side, const XQ::ChessGrid& cis);

}  // namespace levels
