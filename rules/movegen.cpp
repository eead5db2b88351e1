#include "rules/movegen.h"

namespace XQ {

namespace {

constexpr BoardCoord MA_STEPS[8] = {{-2, 1}, {-2, -1}, {2, 1},  {2, -1},
                                    {1, 2},  {-1, 2},  {1, -2}, {-1, -2}};
constexpr BoardCoord XIANG_STEPS[4] = {{-2, 2}, {-2, -2}, {2, 2}, {2, -2}};
constexpr BoardCoord SHI_STEPS[4] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
constexpr BoardCoord BING_STEPS[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// The general's file beyond its two steps, where only a facing general can be taken: from the
// far end towards the general, the opposite palace first.
void addFarSquares(const ChessInfo& c, CoordList& out) {
    const int x = c.coordinate.x, y = c.coordinate.y;
    if (y < 3) {
        for (int yy = maxY - 1; yy >= y + 3; --yy) out.push_back({x, yy});
        for (int yy = 0; yy <= y - 3; ++yy) out.push_back({x, yy});
    } else {
        for (int yy = 0; yy <= y - 3; ++yy) out.push_back({x, yy});
        for (int yy = maxY - 1; yy >= y + 3; --yy) out.push_back({x, yy});
    }
}

void addSteps(BoardCoord from, const BoardCoord* steps, int n, CoordList& out) {
    for (int i = 0; i < n; ++i) out.push_back(from + steps[i]);
}

void addLines(BoardCoord from, CoordList& out) {
    for (int x = 0; x < maxX; ++x)
        if (x != from.x) out.push_back({x, from.y});
    for (int y = 0; y < maxY; ++y)
        if (y != from.y) out.push_back({from.x, y});
}

// Candidate order of CreateCanMoveList2: the general tries its far squares before its file.
CoordList candidates2(const ChessInfo& c) {
    if (c.name != ChessName::JIANG) return CreateCanMoveList(c);
    CoordList out;
    BoardCoord at = c.coordinate;
    out.push_back(at + BoardCoord{1, 0});
    out.push_back(at + BoardCoord{-1, 0});
    addFarSquares(c, out);
    out.push_back(at + BoardCoord{0, 1});
    out.push_back(at + BoardCoord{0, 2});
    out.push_back(at + BoardCoord{0, -1});
    out.push_back(at + BoardCoord{0, -2});
    return out;
}

bool empty(const ChessGrid& cis, int x, int y) {
    return cis[x][y].color == Player::NONE;
}

// Pieces strictly between two squares of one rank or file.
int piecesBetween(const ChessGrid& cis, BoardCoord a, BoardCoord b) {
    BoardCoord d = (b - a).Direction();
    int n = 0;
    for (BoardCoord s = a + d; !(s == b); s = s + d)
        if (!empty(cis, s.x, s.y)) ++n;
    return n;
}

}  // namespace

bool GeneralsFace(const ChessGrid& cis, BoardCoord a, BoardCoord b) {
    if (a.x != b.x || a == b) return false;
    return piecesBetween(cis, a, b) == 0;
}

CoordList CreateCanMoveList(const ChessInfo& c) {
    CoordList out;
    BoardCoord at = c.coordinate;
    switch (c.name) {
        case ChessName::BING:
            addSteps(at, BING_STEPS, 4, out);
            break;
        case ChessName::MA:
            addSteps(at, MA_STEPS, 8, out);
            break;
        case ChessName::XIANG:
            addSteps(at, XIANG_STEPS, 4, out);
            break;
        case ChessName::SHI:
            addSteps(at, SHI_STEPS, 4, out);
            break;
        case ChessName::JIANG:
            out.push_back(at + BoardCoord{1, 0});
            out.push_back(at + BoardCoord{-1, 0});
            out.push_back(at + BoardCoord{0, -1});
            out.push_back(at + BoardCoord{0, -2});
            out.push_back(at + BoardCoord{0, 1});
            out.push_back(at + BoardCoord{0, 2});
            addFarSquares(c, out);
            break;
        case ChessName::CHE:
        case ChessName::PAO:
            addLines(at, out);
            break;
        case ChessName::NONE:
            break;
    }
    return out;
}

bool CheckStep(const ChessInfo& cur, const ChessInfo& target, const BoardMap& BoardArray,
               const ChessGrid& cis, int BoardType, Player current_player) {
    const int x = cur.coordinate.x, y = cur.coordinate.y;
    const int tx = target.coordinate.x, ty = target.coordinate.y;
    const int dx = tx - x, dy = ty - y;
    const bool ownHalf = BoardArray[tx][ty] == cur.color;
    switch (cur.name) {
        case ChessName::BING: {
            int fwd = Forward(current_player, BoardType);
            if (dx == 0 && fwd != 0 && dy == fwd) return true;
            return Abs(dx) == 1 && dy == 0 && !ownHalf;  // sideways only across the river
        }
        case ChessName::PAO: {
            if ((dx == 0) == (dy == 0)) return false;
            int n = piecesBetween(cis, cur.coordinate, target.coordinate);
            if (target.color == Player::NONE) return n == 0;
            return n == 1;  // exactly one screen, the target counted as the second piece
        }
        case ChessName::CHE:
            if ((dx == 0) == (dy == 0)) return false;
            return piecesBetween(cis, cur.coordinate, target.coordinate) == 0;
        case ChessName::MA:
            if (Abs(dx) == 2 && Abs(dy) == 1) return empty(cis, x + dx / 2, y);
            if (Abs(dx) == 1 && Abs(dy) == 2) return empty(cis, x, y + dy / 2);
            return false;
        case ChessName::XIANG:
            return ownHalf && Abs(dx) == 2 && Abs(dy) == 2 && empty(cis, x + dx / 2, y + dy / 2);
        case ChessName::SHI:
            return ownHalf && Abs(dx) == 1 && Abs(dy) == 1 && InPalace(tx, ty);
        case ChessName::JIANG:
            if (dx == 0 && target.name == ChessName::JIANG && target.color != cur.color &&
                GeneralsFace(cis, cur.coordinate, target.coordinate))
                return true;
            return ownHalf && Abs(dx) + Abs(dy) == 1 && InPalace(tx, ty);
        case ChessName::NONE:
            return false;
    }
    return false;
}

bool checkDot(const ChessInfo& current_info, BoardCoord dot, const BoardMap& BoardArray,
              const ChessGrid& cis, int BoardType, Player current_player) {
    if (!OnBoard(dot)) return false;
    const ChessInfo& target = cis[dot.x][dot.y];
    if (target.color == current_player) return false;
    return CheckStep(current_info, target, BoardArray, cis, BoardType, current_player);
}

MoveList CreateCanMoveList2(const ChessInfo& current_info, const BoardMap& BoardArray,
                            const ChessGrid& cis, int BoardType, Player current_player) {
    MoveList out;
    for (BoardCoord dot : candidates2(current_info))
        if (checkDot(current_info, dot, BoardArray, cis, BoardType, current_player))
            out.emplace_back(current_info.coordinate, dot);
    return out;
}

namespace {

// The first piece from the general along its file in direction dy, if it is an opposing general
// it may take (GeneralsFace); an off-board square otherwise.
BoardCoord facingGeneral(const ChessGrid& cis, const ChessInfo& g, int dy) {
    const int x = g.coordinate.x;
    for (int y = g.coordinate.y + dy; y >= 0 && y < maxY; y += dy) {
        const ChessInfo& t = cis[x][y];
        if (t.color == Player::NONE) continue;
        if (t.name == ChessName::JIANG && t.color != g.color) return {x, y};
        break;
    }
    return {};
}

// The moves of a stepping piece (soldier, horse, elephant, advisor, general) exactly as the walk
// of candidates2 through checkDot gives them, with CheckStep's tests specialised per kind.
void addStepMoves(const ChessInfo& c, const BoardMap& BoardArray, const ChessGrid& cis,
                  int BoardType, MoveList& out) {
    const BoardCoord at = c.coordinate;
    const Player player = c.color;
    auto open = [&](BoardCoord t) { return OnBoard(t) && cis[t.x][t.y].color != player; };
    auto ownHalf = [&](BoardCoord t) { return BoardArray[t.x][t.y] == player; };
    switch (c.name) {
        case ChessName::BING: {
            const int fwd = Forward(player, BoardType);
            for (BoardCoord d : BING_STEPS) {
                const BoardCoord t = at + d;
                if (!open(t)) continue;
                if ((d.x == 0 && d.y == fwd) || (d.y == 0 && !ownHalf(t))) out.emplace_back(at, t);
            }
            break;
        }
        case ChessName::MA:
            for (BoardCoord d : MA_STEPS) {
                const BoardCoord t = at + d;
                if (!open(t)) continue;
                const BoardCoord leg = Abs(d.x) == 2 ? BoardCoord{at.x + d.x / 2, at.y}
                                                     : BoardCoord{at.x, at.y + d.y / 2};
                if (empty(cis, leg.x, leg.y)) out.emplace_back(at, t);
            }
            break;
        case ChessName::XIANG:
            for (BoardCoord d : XIANG_STEPS) {
                const BoardCoord t = at + d;
                if (open(t) && ownHalf(t) && empty(cis, at.x + d.x / 2, at.y + d.y / 2))
                    out.emplace_back(at, t);
            }
            break;
        case ChessName::SHI:
            for (BoardCoord d : SHI_STEPS) {
                const BoardCoord t = at + d;
                if (open(t) && ownHalf(t) && InPalace(t.x, t.y)) out.emplace_back(at, t);
            }
            break;
        case ChessName::JIANG: {
            // Only the first piece each way along the file can be a general it faces.
            const BoardCoord up = facingGeneral(cis, c, 1), down = facingGeneral(cis, c, -1);
            auto step = [&](BoardCoord t) {
                if (!open(t)) return;
                if (t == up || t == down || (ownHalf(t) && InPalace(t.x, t.y)))
                    out.emplace_back(at, t);
            };
            step(at + BoardCoord{1, 0});
            step(at + BoardCoord{-1, 0});
            // The far squares in addFarSquares' order: the opposite palace's end first.
            const bool upFar = up.y >= at.y + 3, downFar = OnBoard(down) && down.y <= at.y - 3;
            if (at.y < 3) {
                if (upFar) out.emplace_back(at, up);
                if (downFar) out.emplace_back(at, down);
            } else {
                if (downFar) out.emplace_back(at, down);
                if (upFar) out.emplace_back(at, up);
            }
            // Within two steps on the file a facing general is taken like any step.
            auto near = [&](BoardCoord t) {
                if (t == up || t == down) {
                    out.emplace_back(at, t);
                    return;
                }
                if ((t.y - at.y == 1 || t.y - at.y == -1) && open(t) && ownHalf(t) &&
                    InPalace(t.x, t.y))
                    out.emplace_back(at, t);
            };
            near(at + BoardCoord{0, 1});
            near(at + BoardCoord{0, 2});
            near(at + BoardCoord{0, -1});
            near(at + BoardCoord{0, -2});
            break;
        }
        case ChessName::CHE:
        case ChessName::PAO:
        case ChessName::NONE:
            break;
    }
}

// Chariot and cannon moves along one line, in ascending order of the varying coordinate, as the
// candidate walk would give them. `step` is (1, 0) for the rank or (0, 1) for the file.
void addLineMoves(const ChessGrid& cis, BoardCoord from, BoardCoord step, int limit, bool cannon,
                  Player player, MoveList& out) {
    const int pos = step.x ? from.x : from.y;
    auto at = [&](int k) { return step.x ? BoardCoord{k, from.y} : BoardCoord{from.x, k}; };
    auto color = [&](int k) {
        const BoardCoord s = at(k);
        return cis[s.x][s.y].color;
    };
    // The first piece beyond `k` in direction dir, or the off-board index past the end.
    auto next = [&](int k, int dir) {
        for (k += dir; k >= 0 && k < limit; k += dir)
            if (color(k) != Player::NONE) break;
        return k;
    };
    // The square a chariot or cannon takes on in direction dir, past its quiet squares up to
    // `blocker`; -1 when none.
    auto capture = [&](int blocker, int dir) {
        int k = cannon && blocker >= 0 && blocker < limit ? next(blocker, dir) : blocker;
        return k >= 0 && k < limit && color(k) != player ? k : -1;
    };
    const int low = next(pos, -1), high = next(pos, 1);
    // Ascending: the far capture below, the quiet squares below, then above, the capture above.
    if (int k = capture(low, -1); k >= 0) out.emplace_back(from, at(k));
    for (int k = low + 1; k < pos; ++k) out.emplace_back(from, at(k));
    for (int k = pos + 1; k < high; ++k) out.emplace_back(from, at(k));
    if (int k = capture(high, 1); k >= 0) out.emplace_back(from, at(k));
}

}  // namespace

void createMoves(Player player, int BoardType, const BoardMap& BoardArray, const ChessGrid& cis,
                 MoveList& out) {
    out.clear();
    for (int x = 0; x < maxX; ++x)
        for (int y = 0; y < maxY; ++y) {
            const ChessInfo& c = cis[x][y];
            if (c.color != player) continue;
            if (c.name == ChessName::CHE || c.name == ChessName::PAO) {
                bool cannon = c.name == ChessName::PAO;
                addLineMoves(cis, c.coordinate, {1, 0}, maxX, cannon, player, out);
                addLineMoves(cis, c.coordinate, {0, 1}, maxY, cannon, player, out);
                continue;
            }
            addStepMoves(c, BoardArray, cis, BoardType, out);
        }
}

MoveList createMoves(Player player, int BoardType, const BoardMap& BoardArray,
                     const ChessGrid& cis) {
    MoveList out;
    createMoves(player, BoardType, BoardArray, cis, out);
    return out;
}

}  // namespace XQ
