#include "ai/generator.h"

#include <algorithm>
#include <random>

#include "ai/placement.h"
#include "rules/board.h"
#include "rules/movegen.h"
#include "rules/setup.h"

namespace levels {

using XQ::ChessName;
using XQ::Player;

GroupBounds BoundsOfGroup(int group) {
    static const GroupBounds BOUNDS[GROUPS] = {{1, 2}, {2, 3}, {3, 4}, {4, 6}};
    return BOUNDS[std::clamp(group, 1, GROUPS) - 1];
}

int GroupOfLevel(int level) {
    return std::clamp((level - 1) / LEVELS_PER_GROUP + 1, 1, GROUPS);
}

namespace {

constexpr ChessName CHE = ChessName::CHE, MA = ChessName::MA, PAO = ChessName::PAO,
                    BING = ChessName::BING;

// The attacking material of red and the active defenders of black; advisors, elephants and
// the generals are added to every recipe.
struct Recipe {
    std::vector<ChessName> red;
    std::vector<ChessName> black;
};

const std::vector<Recipe>& recipes(int group) {
    static const std::vector<Recipe> R[GROUPS] = {
        // The classic nets: double cannon, horse and cannon, staggered chariots, chariot and
        // cannon, chariot and horse, horse pairs, soldiers at the palace.
        {{{PAO, PAO}, {}},
         {{PAO, PAO}, {BING}},
         {{MA, PAO}, {}},
         {{MA, PAO}, {CHE}},
         {{CHE, CHE}, {}},
         {{CHE, CHE}, {MA}},
         {{CHE, PAO}, {}},
         {{CHE, PAO}, {PAO}},
         {{CHE, MA}, {}},
         {{CHE, MA}, {BING}},
         {{MA, MA}, {BING}},
         {{CHE, BING}, {}},
         {{PAO, BING, BING}, {}}},
        {{{CHE, PAO}, {CHE}},
         {{CHE, MA}, {CHE}},
         {{MA, PAO}, {MA, BING}},
         {{PAO, PAO, MA}, {CHE}},
         {{CHE, MA, BING}, {PAO}},
         {{CHE, CHE}, {CHE, MA}},
         {{MA, MA, PAO}, {CHE}},
         {{CHE, PAO, BING}, {MA, PAO}}},
        {{{CHE, MA, PAO}, {CHE, BING}},
         {{CHE, PAO, PAO}, {CHE, MA}},
         {{MA, MA, PAO}, {CHE, PAO}},
         {{CHE, MA, BING}, {CHE, PAO}},
         {{MA, PAO, BING, BING}, {CHE, MA}},
         {{CHE, MA, MA}, {CHE, CHE}}},
        {{{CHE, MA, PAO}, {CHE, CHE, BING}},
         {{MA, MA, PAO, BING}, {CHE, CHE}},
         {{CHE, MA, PAO, BING}, {CHE, PAO, BING}},
         {{MA, PAO, PAO, BING}, {CHE, MA, BING}},
         {{CHE, PAO, BING, BING}, {CHE, CHE, MA}},
         {{MA, MA, BING, BING}, {CHE, PAO, BING}}},
    };
    return R[std::clamp(group, 1, GROUPS) - 1];
}

class Sampler {
public:
    explicit Sampler(uint32_t seed) : rng_(seed) {}

    uint32_t below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }

    // A free square allowed for the piece; `near` keeps most of them in the enemy half.
    bool place(XQ::Position& p, Player side, ChessName n, bool near) {
        std::vector<XQ::BoardCoord> squares;
        bool inEnemyHalf = near && below(10) < 7;
        for (int x = 0; x < XQ::maxX; ++x)
            for (int y = 0; y < XQ::maxY; ++y) {
                if (!p.cis[x][y].IsEmpty() || !XQ::AllowedSquare(side, n, x, y, BOARD_TYPE))
                    continue;
                bool enemyHalf = side == Player::RED ? y <= 4 : y >= 5;
                if (inEnemyHalf && !enemyHalf) continue;
                squares.push_back({x, y});
            }
        if (squares.empty()) return false;
        XQ::BoardCoord c = squares[below(static_cast<uint32_t>(squares.size()))];
        p.cis[c.x][c.y].name = n;
        p.cis[c.x][c.y].color = side;
        return true;
    }

    XQ::Position position(const Recipe& r) {
        XQ::Position p;
        p.cis = XQ::EmptyGrid();
        p.side = Player::RED;
        place(p, Player::BLACK, ChessName::JIANG, false);
        place(p, Player::RED, ChessName::JIANG, false);
        for (Player side : {Player::BLACK, Player::RED})
            for (ChessName guard : {ChessName::SHI, ChessName::XIANG})
                for (uint32_t i = below(3); i > 0; --i) place(p, side, guard, false);
        for (ChessName n : r.red) place(p, Player::RED, n, true);
        for (ChessName n : r.black) place(p, Player::BLACK, n, below(2) == 0);
        return p;
    }

private:
    std::mt19937 rng_;
};

// A first move that wins only by taking black's last defender is no puzzle.
bool trivialCapture(const XQ::Position& p, const Verdict& v) {
    for (const XQ::BoardCoordMove& m : v.firstMoves) {
        XQ::Position after = p;
        bool capture = !after.cis[m.state_new.x][m.state_new.y].IsEmpty();
        XQ::MoveTemp(m.state_old, m.state_new, after.cis);
        if (!capture) continue;
        bool bare = true;
        for (const auto& file : after.cis)
            for (const auto& c : file)
                if (c.color == Player::BLACK && c.name != ChessName::JIANG) bare = false;
        if (bare) return true;
    }
    return false;
}

}  // namespace

namespace {

// The exact verdict of p when its shortest win lies in [lo, hi]; nullopt otherwise or when the
// budget runs out first. Cheap filters come first: a quick proof within hi, then a refutation
// of anything shorter than lo.
std::optional<Verdict> judge(const XQ::Position& p, int lo, int hi, uint64_t budget) {
    Solver solver;
    solver.setNodeBudget(budget / 20);
    if (!solver.winsWithin(p, hi)) return std::nullopt;
    solver.setNodeBudget(budget);
    if (lo > 1 && (solver.winsWithin(p, lo - 1) || solver.aborted())) return std::nullopt;
    Verdict v = solver.solve(p, hi);
    if (v.winIn < lo || v.winIn == 0 || trivialCapture(p, v)) return std::nullopt;
    return v;
}

// Squares from which a piece of this kind and side could have come to t by its geometry.
std::vector<XQ::BoardCoord> origins(Player side, ChessName n, XQ::BoardCoord t) {
    std::vector<XQ::BoardCoord> out;
    if (n == ChessName::BING) {
        int back = -XQ::Forward(side, BOARD_TYPE);
        for (XQ::BoardCoord d :
             {XQ::BoardCoord{0, back}, XQ::BoardCoord{1, 0}, XQ::BoardCoord{-1, 0}})
            out.push_back(t + d);
    } else {
        XQ::ChessInfo c;
        c.name = n;
        c.color = side;
        c.coordinate = t;
        for (XQ::BoardCoord s : XQ::CreateCanMoveList(c)) out.push_back(s);
    }
    std::erase_if(out, [&](XQ::BoardCoord s) {
        return !XQ::OnBoard(s) || !XQ::AllowedSquare(side, n, s.x, s.y, BOARD_TYPE);
    });
    return out;
}

bool isLegal(const XQ::Position& p, Player side, const XQ::BoardCoordMove& m) {
    for (const XQ::BoardCoordMove& l : GameMoves(side, p.cis))
        if (l == m) return true;
    return false;
}

int countOf(const XQ::Position& p, Player side, ChessName n) {
    int k = 0;
    for (const auto& file : p.cis)
        for (const auto& c : file) k += c.color == side && c.name == n;
    return k;
}

// A position one red move and one black reply before p: black's last move is taken back, and
// red's last move either taken back or replaced by a sacrifice that black's move captured.
std::optional<XQ::Position> retract(const XQ::Position& p, Sampler& rng) {
    std::vector<XQ::BoardCoord> black, red;
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y) {
            if (p.cis[x][y].color == Player::BLACK) black.push_back({x, y});
            if (p.cis[x][y].color == Player::RED && p.cis[x][y].name != ChessName::JIANG)
                red.push_back({x, y});
        }
    XQ::BoardCoord t = black[rng.below(static_cast<uint32_t>(black.size()))];
    ChessName bn = p.cis[t.x][t.y].name;
    auto from = origins(Player::BLACK, bn, t);
    std::erase_if(from, [&](XQ::BoardCoord s) { return !p.cis[s.x][s.y].IsEmpty(); });
    if (from.empty()) return std::nullopt;
    XQ::BoardCoord s = from[rng.below(static_cast<uint32_t>(from.size()))];

    XQ::Position q = p;
    XQ::MoveTemp(t, s, q.cis);
    XQ::BoardCoordMove redMove;
    if (rng.below(2) == 0) {
        // A sacrifice: red put a piece on t and black took it.
        static const ChessName KINDS[] = {ChessName::CHE, ChessName::MA, ChessName::PAO,
                                          ChessName::BING};
        ChessName rn = KINDS[rng.below(4)];
        if (countOf(q, Player::RED, rn) >= (rn == ChessName::BING ? 5 : 2)) return std::nullopt;
        if (!XQ::AllowedSquare(Player::RED, rn, t.x, t.y, BOARD_TYPE)) return std::nullopt;
        auto at = origins(Player::RED, rn, t);
        std::erase_if(at, [&](XQ::BoardCoord a) { return !q.cis[a.x][a.y].IsEmpty(); });
        if (at.empty()) return std::nullopt;
        XQ::BoardCoord a = at[rng.below(static_cast<uint32_t>(at.size()))];
        q.cis[a.x][a.y].name = rn;
        q.cis[a.x][a.y].color = Player::RED;
        redMove = {a, t};
    } else {
        XQ::BoardCoord c = red[rng.below(static_cast<uint32_t>(red.size()))];
        ChessName rn = q.cis[c.x][c.y].name;
        auto at = origins(Player::RED, rn, c);
        std::erase_if(at, [&](XQ::BoardCoord a) { return !q.cis[a.x][a.y].IsEmpty(); });
        if (at.empty()) return std::nullopt;
        XQ::BoardCoord a = at[rng.below(static_cast<uint32_t>(at.size()))];
        XQ::MoveTemp(c, a, q.cis);
        redMove = {a, c};
    }
    if (PlacementFault(q) || !isLegal(q, Player::RED, redMove)) return std::nullopt;
    XQ::Position mid = q;
    XQ::MoveTemp(redMove.state_old, redMove.state_new, mid.cis);
    if (!isLegal(mid, Player::BLACK, {s, t})) return std::nullopt;
    return q;
}

}  // namespace

std::vector<GeneratedLevel> Generate(const GenerateOptions& o) {
    if (o.group == GROUPS) return GenerateByRetraction(o);

    GroupBounds b = BoundsOfGroup(o.group);
    if (o.exactly) b = {o.exactly, o.exactly};
    const std::vector<Recipe>& rs = recipes(o.group);
    const uint64_t budget = o.group <= 2 ? 200'000 : o.group == 3 ? 600'000 : 2'000'000;
    Sampler sampler(o.seed);
    std::set<std::string> taken = o.taken;
    std::vector<GeneratedLevel> found;
    int shortOnes = 0;
    // Group 1 opens with a few wins in one move; the rest of every group is spread over its range.
    const int wantShort = o.group == 1 && !o.exactly ? std::min(o.mateInOne, o.count) : 0;
    for (uint64_t a = 0; a < o.attempts && static_cast<int>(found.size()) < o.count; ++a) {
        const Recipe& r = rs[sampler.below(static_cast<uint32_t>(rs.size()))];
        XQ::Position p = sampler.position(r);
        if (PlacementFault(p)) continue;
        std::string key = CanonicalKey(p);
        if (taken.count(key)) continue;
        Solver solver;
        // Cheap filters first: a quick proof within the group's longest win, then a refutation
        // of anything shorter than the group's shortest; only survivors are solved exactly.
        solver.setNodeBudget(budget / 20);
        if (!solver.winsWithin(p, b.hi)) continue;
        solver.setNodeBudget(budget);
        if (b.lo > 1 && (solver.winsWithin(p, b.lo - 1) || solver.aborted())) continue;
        Verdict v = solver.solve(p, b.hi);
        if (v.winIn < b.lo || v.winIn == 0) continue;
        if (o.exactly && v.winIn != o.exactly) continue;
        if (o.singleFirstMove && v.firstMoves.size() != 1) continue;
        if (trivialCapture(p, v)) continue;
        if (o.exactly) {
            // One length only: nothing to spread.
        } else if (o.group == 1) {
            bool isShort = v.winIn == 1;
            if (isShort && shortOnes >= wantShort) continue;
            if (!isShort && static_cast<int>(found.size()) - shortOnes >= o.count - wantShort)
                continue;
            shortOnes += isShort;
        } else {
            // Spread the group: no length takes more than its share.
            int same = 0;
            for (const GeneratedLevel& g : found) same += g.verdict.winIn == v.winIn;
            int share = (o.count + (b.hi - b.lo)) / (b.hi - b.lo + 1);
            if (same >= share) continue;
        }
        taken.insert(key);
        found.push_back({p, v});
        if (o.onFound) o.onFound(found.back());
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const GeneratedLevel& x, const GeneratedLevel& y) {
                         return x.verdict.winIn < y.verdict.winIn;
                     });
    return found;
}

}  // namespace levels

namespace levels {

std::vector<GeneratedLevel> GenerateByRetraction(const GenerateOptions& o) {
    const GroupBounds b = BoundsOfGroup(o.group);
    Sampler sampler(o.seed);
    std::set<std::string> taken = o.taken;
    std::vector<GeneratedLevel> found;
    // Step 1: seeds are sampled positions one move short of the group, as group 3 makes them.
    std::vector<GeneratedLevel> frontier;
    const std::vector<Recipe>& rs = recipes(GROUPS - 1);
    const uint64_t budget = 2'000'000;
    // One length only: its seeds are one move short of it, and a few of them will do.
    const int seedLength = o.exactly ? o.exactly - 1 : b.lo - 1;
    const size_t seeds = o.exactly ? 2 : 12;
    for (uint64_t a = 0; a < o.attempts && frontier.size() < seeds; ++a) {
        XQ::Position p = sampler.position(rs[sampler.below(static_cast<uint32_t>(rs.size()))]);
        if (PlacementFault(p)) continue;
        auto v = judge(p, seedLength, seedLength, budget / 4);
        if (v) frontier.push_back({p, *v});
    }
    // Step 2: retract a move pair from a level of length K and keep the result when its shortest
    // win is exactly K + 1; every kept one seeds further retractions.
    int byLength[8] = {};
    const int share = (o.count + (b.hi - b.lo)) / (b.hi - b.lo + 1);
    for (uint64_t a = 0;
         a < o.attempts && static_cast<int>(found.size()) < o.count && !frontier.empty(); ++a) {
        const GeneratedLevel& from =
            frontier[sampler.below(static_cast<uint32_t>(frontier.size()))];
        int want = from.verdict.winIn + 1;
        if (want > (o.exactly ? o.exactly : b.hi)) continue;
        auto q = retract(from.position, sampler);
        if (!q || taken.count(CanonicalKey(*q))) continue;
        auto v = judge(*q, want, want, budget);
        if (!v) continue;
        taken.insert(CanonicalKey(*q));
        frontier.push_back({*q, *v});
        if (o.singleFirstMove && v->firstMoves.size() != 1) continue;
        if (o.exactly && want != o.exactly) continue;
        // The shortest length of the group takes at most its share; longer ones are rarer.
        if (want == b.lo && byLength[want] >= share) continue;
        ++byLength[want];
        found.push_back({*q, *v});
        if (o.onFound) o.onFound(found.back());
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const GeneratedLevel& x, const GeneratedLevel& y) {
                         return x.verdict.winIn < y.verdict.winIn;
                     });
    return found;
}

}  // namespace levels
