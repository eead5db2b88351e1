/*
 * Finds endgame puzzles by random trial: pieces from one of the group's recipes are dropped on
 * squares they may occupy, and the position is kept only if the solver finds a red win of a length
 * the group allows. Generate runs the loop and applies the placement rules and the keys of known
 * positions before the costly solve. Each accepted level feeds the taken keys and the counts that
 * spread the win lengths. The random choices come from one seeded Sampler, so adding or reordering
 * draws changes the levels a seed yields.
 */
#include "tools/levels/generator.h"

#include <algorithm>
#include <random>

#include "rules/board.h"
#include "tools/levels/placement.h"

namespace levels {

using XQ::ChessName;
using XQ::Player;

// The win lengths a group accepts, in red moves, both ends included; a group outside 1..GROUPS is
// clamped, not refused.
GroupBounds BoundsOfGroup(int group) {
    static const GroupBounds BOUNDS[GROUPS] = {{1, 2}, {2, 3}, {3, 4}, {4, 6}};
    return BOUNDS[std::clamp(group, 1, GROUPS) - 1];
}

// With 25 levels a group, level 25 gives 24 / 25 + 1 = 1 and level 26 gives 2; numbers past the
// last group count as the last.
int GroupOfLevel(int level) { return std::clamp((level - 1) / LEVELS_PER_GROUP + 1, 1, GROUPS); }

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

    // Takes the raw output of mt19937, which the standard fixes, whereas library distributions may
    // differ between implementations. n must not be 0, which is why place() returns early when no
    // square is free.
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }

    // A free square allowed for the piece; `near` keeps most of them in the enemy half.
    bool place(XQ::Position& p, Player side, ChessName n, bool near) {
        std::vector<XQ::BoardCoord> squares;
        // A number is drawn only when near is set; in 7 of 10 cases the piece is then confined to
        // the enemy half, otherwise the whole board is open to it.
        bool inEnemyHalf = near && below(10) < 7;
        for (int x = 0; x < XQ::maxX; ++x)
            for (int y = 0; y < XQ::maxY; ++y) {
                if (!p.cis[x][y].IsEmpty() || !AllowedSquare(side, n, x, y)) continue;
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

    // The generals go first, while their palaces are empty, then 0 to 2 of each guard, then the
    // recipe. Facing generals or a black general already under attack can result; Generate drops
    // such boards through PlacementFault.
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

std::vector<GeneratedLevel> Generate(const GenerateOptions& o) {
    const GroupBounds b = BoundsOfGroup(o.group);
    const std::vector<Recipe>& rs = recipes(o.group);
    const uint64_t budget = o.group <= 2 ? 200'000 : o.group == 3 ? 600'000 : 2'000'000;
    Sampler sampler(o.seed);
    std::set<std::string> taken = o.taken;
    std::vector<GeneratedLevel> found;
    int shortOnes = 0;
    // Group 1 opens with a few wins in one move; the rest of every group is spread over its range.
    const int wantShort = o.group == 1 ? std::min(o.mateInOne, o.count) : 0;
    for (uint64_t a = 0; a < o.attempts && static_cast<int>(found.size()) < o.count; ++a) {
        const Recipe& r = rs[sampler.below(static_cast<uint32_t>(rs.size()))];
        XQ::Position p = sampler.position(r);
        if (PlacementFault(p)) continue;
        std::string key = CanonicalKey(p);
        if (taken.count(key)) continue;
        Solver solver;
        solver.setNodeBudget(budget);
        Verdict v = solver.solve(p, b.hi);
        // A length of 0 means no forced win was found within hi moves; a win shorter than lo is
        // too easy for this group.
        if (v.winIn < b.lo || v.winIn == 0) continue;
        if (o.singleFirstMove && v.firstMoves.size() != 1) continue;
        if (trivialCapture(p, v)) continue;
        if (o.group == 1) {
            bool isShort = v.winIn == 1;
            if (isShort && shortOnes >= wantShort) continue;
            // Each kind has its own quota: with count 10 and wantShort 3, the fourth win in one
            // and the eighth win in two are dropped.
            if (!isShort && static_cast<int>(found.size()) - shortOnes >= o.count - wantShort) continue;
            shortOnes += isShort;
        } else {
            // Spread the group: no length takes more than its share.
            int same = 0;
            for (const GeneratedLevel& g : found) same += g.verdict.winIn == v.winIn;
            // The division rounds up so that the shares add up to at least count: 25 levels over
            // the lengths 4, 5 and 6 give (25 + 2) / 3 = 9 each.
            int share = (o.count + (b.hi - b.lo)) / (b.hi - b.lo + 1);
            if (same >= share) continue;
        }
        taken.insert(key);
        found.push_back({p, v});
        if (o.onFound) o.onFound(found.back());
    }
    // Stable, so levels of equal length stay in the order they were found.
    std::stable_sort(found.begin(), found.end(), [](const GeneratedLevel& x, const GeneratedLevel& y) {
        return x.verdict.winIn < y.verdict.winIn;
    });
    return found;
}

}  // namespace levels
