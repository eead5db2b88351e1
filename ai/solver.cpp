/*
 * Proves forced wins for red with a depth-limited search in which red needs one good move and
 * black needs one good defence. redWins and blackLoses call each other, using up one red move per
 * round, and store what they prove in a hash table that later searches reuse. The keys of the
 * position on the grid live in the shared Search state, so they must be set before a search and
 * kept in step with each move. The public calls build on this: winsWithin answers one depth, solve
 * and bestMove deepen from 1, and mainLine plays the win out.
 */
#include "ai/solver.h"

#include <algorithm>
#include <unordered_map>

#include "rules/check.h"
#include "rules/outcome.h"

namespace levels {

using XQ::BoardCoordMove;
using XQ::ChessGrid;
using XQ::ChessName;
using XQ::MoveList;
using XQ::Player;

namespace {

// Bounds the per-ply buffers. redWins stops at ply + 2 >= 64, which keeps the black node at ply +
// 1 inside the arrays.
constexpr int MAX_PLY = 64;

const XQ::BoardMap& boardMap() {
    static const XQ::BoardMap MAP = XQ::CreateBoardArray(BOARD_TYPE);
    return MAP;
}

// Two independent Zobrist tables: a position is only taken from the table when both agree.
struct Zobrist {
    uint64_t key[2][2][7][XQ::maxX * XQ::maxY];
    Zobrist() {
        // A splitmix64 sequence from a fixed start, so the keys are the same on every run.
        uint64_t s = 0x9E3779B97F4A7C15ull;
        auto next = [&s] {
            uint64_t z = (s += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            return z ^ (z >> 31);
        };
        for (auto& t : key)
            for (auto& c : t)
                for (auto& n : c)
                    for (auto& v : n) v = next();
    }
};
const Zobrist ZOBRIST;

uint64_t pieceKey(int table, const XQ::ChessInfo& c, int x, int y) {
    // Empty squares add nothing to a key, and the table has no row for their color.
    if (c.color == Player::NONE) return 0;
    return ZOBRIST
        .key[table][static_cast<int>(c.color)][static_cast<int>(c.name)][x * XQ::maxY + y];
}

// The side to move is not part of the key. That is enough because only redWins reads and writes
// the table, with red to move.
uint64_t positionKey(int table, const ChessGrid& g) {
    uint64_t k = 0;
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y) k ^= pieceKey(table, g[x][y], x, y);
    return k;
}

// The key change of making m on g (before it is made).
uint64_t moveDelta(int table, const ChessGrid& g, const BoardCoordMove& m) {
    const XQ::ChessInfo& from = g[m.state_old.x][m.state_old.y];
    const XQ::ChessInfo& to = g[m.state_new.x][m.state_new.y];
    XQ::ChessInfo moved = from;
    // XOR takes the mover off its old square, takes the captured piece off the target and puts the
    // mover there. Once the move is made the target's old piece is gone from the grid, so this has
    // to run first.
    return pieceKey(table, from, m.state_old.x, m.state_old.y) ^
           pieceKey(table, to, m.state_new.x, m.state_new.y) ^
           pieceKey(table, moved, m.state_new.x, m.state_new.y);
}

bool hasPieceBesidesGeneral(Player side, const ChessGrid& g) {
    for (const auto& file : g)
        for (const auto& c : file)
            if (c.color == side && c.name != ChessName::JIANG) return true;
    return false;
}

bool takesGeneral(const ChessGrid& g, const BoardCoordMove& m, Player side) {
    const XQ::ChessInfo& t = g[m.state_new.x][m.state_new.y];
    return t.name == ChessName::JIANG && t.color == XQ::Counter(side);
}

}  // namespace

MoveList GameMoves(Player side, const ChessGrid& cis) {
    return XQ::LegalMoves(side, cis, boardMap(), BOARD_TYPE);
}

bool MoverWins(Player side, const ChessGrid& cis) {
    return XQ::MoverWins(side, cis, boardMap(), BOARD_TYPE);
}

// A win within n moves is also a win within more, and a failure at n covers every smaller depth,
// so two bounds are enough. With lostAt 2 and wonAt 3, a query for 5 is true, one for 2 is false,
// and the shortest win is exactly 3.
struct Solver::Entry {
    uint64_t k2 = 0;
    int8_t wonAt = 127;  // shortest depth proven won
    int8_t lostAt = 0;   // deepest depth proven not won (depth 0 is never won)
};

struct Solver::Search {
    std::unordered_map<uint64_t, Entry> table;
    std::array<MoveList, MAX_PLY> moves;
    std::array<std::vector<int>, MAX_PLY> order;
    // The move that last succeeded at each ply, tried early in sibling positions. It may not fit
    // the current position, so it is only a hint.
    std::array<BoardCoordMove, MAX_PLY> killer;
    MoveList scratch;
    uint64_t k1 = 0, k2 = 0;
};

Solver::Solver() : s_(std::make_unique<Search>()) {}
// Defined here because unique_ptr needs the complete Search type to delete it.
Solver::~Solver() = default;

Solver::Entry* Solver::probe(uint64_t k1, uint64_t k2) {
    auto it = s_->table.find(k1);
    // A different second key means another position shares k1, which counts as a miss.
    if (it == s_->table.end() || it->second.k2 != k2) return nullptr;
    return &it->second;
}

void Solver::begin() {
    // The count restarts with each search, so the budget limits a single depth or first-move test
    // and not a whole solve.
    nodes_ = 0;
    aborted_ = false;
    // The table only ever holds proven facts; it is cleared to bound memory, never for safety.
    if (s_->table.size() > 4'000'000) s_->table.clear();
}

// Red to move with n red moves left; k1 and k2 must already describe g. False can also mean that
// the budget ran out, so callers have to look at aborted_ before treating it as a refutation.
bool Solver::redWins(ChessGrid& g, int n, int ply) {
    if (n <= 0 || ply + 2 >= MAX_PLY) return false;
    if (!hasPieceBesidesGeneral(Player::RED, g)) return false;
    const uint64_t k1 = s_->k1, k2 = s_->k2;
    if (Entry* e = probe(k1, k2)) {
        if (e->wonAt <= n) return true;
        if (e->lostAt >= n) return false;
    }
    // Checked after the table, so known positions are still answered when the budget is spent. A
    // budget of 0 means no limit.
    if (budget_ && nodes_ >= budget_) {
        aborted_ = true;
        return false;
    }
    ++nodes_;

    // The last red move needs no recursion, so the answer is never cut short and can be stored at
    // once.
    if (n == 1) {
        bool won = winsAtOnce(g, ply);
        Entry& e = s_->table[k1];
        if (e.k2 != k2) e = Entry{k2};
        if (won)
            e.wonAt = 1;
        else
            e.lostAt = static_cast<int8_t>(std::max<int>(e.lostAt, 1));
        return won;
    }

    // Step 1: legal red moves, checks first, then captures; a capture of the general wins.
    MoveList& moves = s_->moves[ply];
    XQ::createMoves(Player::RED, BOARD_TYPE, boardMap(), g, moves);
    std::vector<int>& order = s_->order[ply];
    order.clear();
    MoveList legal;
    legal.reserve(moves.size());
    for (const BoardCoordMove& m : moves) {
        if (takesGeneral(g, m, Player::RED)) return true;
        bool capture = !g[m.state_new.x][m.state_new.y].IsEmpty();
        XQ::ScopedMove made(g, m);
        if (XQ::Attacks(Player::BLACK, boardMap(), g, BOARD_TYPE)) continue;
        bool check = XQ::Attacks(Player::RED, boardMap(), g, BOARD_TYPE);
        int score = (check ? 4 : 0) + (capture ? 2 : 0) + (m == s_->killer[ply] ? 8 : 0);
        // Packs the score above an 8-bit index into legal, which holds while the index stays below
        // 256. A capture with check at index 4 gives 6 * 256 + 4 = 1540, and 1540 & 255 gives back
        // 4. The killer's 8 outranks any check or capture, and equal scores keep generation order.
        order.push_back(score * 256 + static_cast<int>(legal.size()));
        legal.push_back(m);
    }
    std::sort(order.begin(), order.end(), [](int a, int b) {
        return (a >> 8) != (b >> 8) ? (a >> 8) > (b >> 8) : (a & 255) < (b & 255);
    });

    // Step 2: red wins when one move leaves black lost within n - 1 further red moves.
    bool won = false;
    for (int o : order) {
        const BoardCoordMove m = legal[o & 255];
        uint64_t d1 = moveDelta(0, g, m), d2 = moveDelta(1, g, m);
        // The keys move ahead with the grid before black's node is searched and go back after it,
        // so the next sibling starts from this node's keys.
        s_->k1 = k1 ^ d1;
        s_->k2 = k2 ^ d2;
        bool w;
        {
            XQ::ScopedMove made(g, m);
            w = blackLoses(g, n - 1, ply + 1);
        }
        s_->k1 = k1;
        s_->k2 = k2;
        if (w) {
            s_->killer[ply] = m;
            won = true;
            break;
        }
        // An unfinished search proves nothing. Leaving here keeps it from being stored below as a
        // loss.
        if (aborted_) return false;
    }

    Entry& e = s_->table[k1];
    if (e.k2 != k2) e = Entry{k2};
    if (won)
        e.wonAt = static_cast<int8_t>(std::min<int>(e.wonAt, n));
    else
        e.lostAt = static_cast<int8_t>(std::max<int>(e.lostAt, n));
    return won;
}

// Has red a move after which black has no legal move or only its general? Every red move is
// tried; the cost is the test for a black move, so the last black move found is tried first.
bool Solver::winsAtOnce(ChessGrid& g, int ply) {
    // blackCanMove fills the buffer of ply + 1, so this list survives the loop.
    MoveList& moves = s_->moves[ply];
    XQ::createMoves(Player::RED, BOARD_TYPE, boardMap(), g, moves);
    for (size_t i = 0; i < moves.size(); ++i) {
        const BoardCoordMove m = moves[i];
        if (takesGeneral(g, m, Player::RED)) return true;
        ++nodes_;
        XQ::ScopedMove made(g, m);
        if (XQ::Attacks(Player::BLACK, boardMap(), g, BOARD_TYPE)) continue;
        if (!hasPieceBesidesGeneral(Player::BLACK, g) || !blackCanMove(g, ply + 1)) {
            s_->killer[ply] = m;
            return true;
        }
    }
    return false;
}

// One legal black move is enough. A remembered move comes from another position, so its squares,
// colors, step and the safety of black's general are all tested again before it counts.
bool Solver::blackCanMove(ChessGrid& g, int ply) {
    BoardCoordMove& w = s_->killer[ply];
    if (XQ::OnBoard(w.state_old) && XQ::OnBoard(w.state_new)) {
        const XQ::ChessInfo& from = g[w.state_old.x][w.state_old.y];
        const XQ::ChessInfo& to = g[w.state_new.x][w.state_new.y];
        if (from.color == Player::BLACK && to.color != Player::BLACK &&
            XQ::CheckStep(from, to, boardMap(), g, BOARD_TYPE, Player::BLACK)) {
            if (takesGeneral(g, w, Player::BLACK)) return true;
            XQ::ScopedMove made(g, w);
            if (!XQ::Attacks(Player::RED, boardMap(), g, BOARD_TYPE)) return true;
        }
    }
    MoveList& moves = s_->moves[ply];
    XQ::createMoves(Player::BLACK, BOARD_TYPE, boardMap(), g, moves);
    for (const BoardCoordMove& m : moves) {
        if (takesGeneral(g, m, Player::BLACK)) return true;
        XQ::ScopedMove made(g, m);
        if (!XQ::Attacks(Player::RED, boardMap(), g, BOARD_TYPE)) {
            w = m;
            return true;
        }
    }
    return false;
}

// Black to move after a legal red move; red has n more moves. True when every black defence
// loses (also when black has no legal move or only its general).
bool Solver::blackLoses(ChessGrid& g, int n, int ply) {
    // Comes before move generation, since taking the last defender wins even if the general could
    // still move.
    if (!hasPieceBesidesGeneral(Player::BLACK, g)) return true;
    MoveList& moves = s_->moves[ply];
    XQ::createMoves(Player::BLACK, BOARD_TYPE, boardMap(), g, moves);
    // The last refutation at this ply first: it often refutes the sibling too.
    auto k = std::find(moves.begin(), moves.end(), s_->killer[ply]);
    // Brings the killer to the front and keeps the others in order: a, b, K, c becomes K, a, b, c.
    if (k != moves.end()) std::rotate(moves.begin(), k, k + 1);
    const uint64_t k1 = s_->k1, k2 = s_->k2;
    for (size_t i = 0; i < s_->moves[ply].size(); ++i) {
        const BoardCoordMove m = s_->moves[ply][i];
        if (takesGeneral(g, m, Player::BLACK)) return false;
        ++nodes_;
        uint64_t d1 = moveDelta(0, g, m), d2 = moveDelta(1, g, m);
        bool refuted;
        {
            XQ::ScopedMove made(g, m);
            // Illegal replies are skipped before the keys change, so there is nothing to restore.
            if (XQ::Attacks(Player::RED, boardMap(), g, BOARD_TYPE)) continue;
            s_->k1 = k1 ^ d1;
            s_->k2 = k2 ^ d2;
            refuted = !redWins(g, n, ply + 1);
            s_->k1 = k1;
            s_->k2 = k2;
        }
        if (refuted || aborted_) {
            s_->killer[ply] = m;
            return false;
        }
    }
    // Also reached when no reply was legal, so a black side without moves loses, in check or not.
    return true;
}

// Searches a copy of the grid. False means either no win within n or an exhausted budget, and
// aborted_ tells the two apart.
bool Solver::winsWithin(const XQ::Position& p, int n) {
    begin();
    ChessGrid g = p.cis;
    s_->k1 = positionKey(0, g);
    s_->k2 = positionKey(1, g);
    bool w = redWins(g, n, 0);
    return w && !aborted_;
}

Verdict Solver::solve(const XQ::Position& p, int maxMoves) {
    Verdict v;
    uint64_t total = 0;
    int found = 0;
    // Going up one move at a time makes the first success the shortest win, and the depths already
    // refuted are in the table.
    for (int n = 1; n <= maxMoves; ++n) {
        bool w = winsWithin(p, n);
        total += nodes_;
        if (aborted_) break;
        if (w) {
            found = n;
            break;
        }
    }
    if (found) {
        for (const BoardCoordMove& m : GameMoves(Player::RED, p.cis)) {
            XQ::Position after = p;
            XQ::MoveTemp(m.state_old, m.state_new, after.cis);
            bool w = MoverWins(Player::RED, after.cis);
            // With a shortest win of 1, only moves that win at once count. Otherwise black must
            // lose within the remaining found - 1 red moves, searched from ply 1 as in winsWithin.
            if (!w && found > 1) {
                begin();
                ChessGrid g = after.cis;
                s_->k1 = positionKey(0, g);
                s_->k2 = positionKey(1, g);
                w = blackLoses(g, found - 1, 1);
                total += nodes_;
                if (aborted_) break;
            }
            if (w) v.firstMoves.push_back(m);
        }
        // If the budget ran out, the list of first moves may be incomplete, so winIn is not set.
        if (!aborted_) v.winIn = found;
    }
    v.nodes = total;
    return v;
}

std::optional<BoardCoordMove> Solver::bestMove(const XQ::Position& p, int maxMoves) {
    for (const BoardCoordMove& m : GameMoves(Player::RED, p.cis))
        if (takesGeneral(p.cis, m, Player::RED)) return m;
    int found = 0;
    for (int n = 1; n <= maxMoves && !found; ++n)
        if (winsWithin(p, n)) found = n;
    // With the shortest length known, the first move in generation order that keeps it is
    // returned.
    if (!found) return std::nullopt;
    for (const BoardCoordMove& m : GameMoves(Player::RED, p.cis)) {
        XQ::Position after = p;
        XQ::MoveTemp(m.state_old, m.state_new, after.cis);
        if (MoverWins(Player::RED, after.cis)) return m;
        if (found == 1) continue;
        begin();
        ChessGrid g = after.cis;
        s_->k1 = positionKey(0, g);
        s_->k2 = positionKey(1, g);
        if (blackLoses(g, found - 1, 1) && !aborted_) return m;
    }
    return std::nullopt;
}

std::vector<BoardCoordMove> Solver::mainLine(const XQ::Position& p, int maxMoves) {
    std::vector<BoardCoordMove> line;
    XQ::Position cur = p;
    int left = maxMoves;
    while (left > 0) {
        auto m = bestMove(cur, left);
        if (!m) break;
        line.push_back(*m);
        XQ::MoveTemp(m->state_old, m->state_new, cur.cis);
        if (MoverWins(Player::RED, cur.cis)) break;
        // Black's most stubborn reply: the one after which red's shortest win is longest.
        std::optional<BoardCoordMove> worst;
        int worstDepth = 0;
        for (const BoardCoordMove& b : GameMoves(Player::BLACK, cur.cis)) {
            XQ::Position after = cur;
            XQ::MoveTemp(b.state_old, b.state_new, after.cis);
            int d = 0;
            // Red has already used one of its moves, so replies are measured only up to left - 1.
            for (int n = 1; n < left && !d; ++n)
                if (winsWithin(after, n)) d = n;
            // On equal depths the earlier reply stays, which keeps the line repeatable.
            if (!worst || d > worstDepth) {
                worst = b;
                worstDepth = d;
            }
        }
        if (!worst) break;
        line.push_back(*worst);
        XQ::MoveTemp(worst->state_old, worst->state_new, cur.cis);
        // The next round needs only the depth just measured. From 3, a reply that holds out for 2
        // and then one for 1 give a line of five moves, red's last.
        left = worstDepth;
    }
    return line;
}

}  // namespace levels
