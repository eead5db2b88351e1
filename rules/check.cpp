/*
 * Decides whether a general is attacked, and builds on that to find checking moves, recognise mate
 * and thin out a move list. The basic test, AttacksGeneral, looks outwards from the general
 * instead of generating enemy moves. AttackedAfter repeats only the parts of it that one move can
 * have changed, and ExposureOf marks in advance the squares for which that matters. CheckKill and
 * removeSongJiang try moves on the caller's grid through ScopedMove, which restores it, whereas
 * CheckBeenJiang leaves its move made.
 */
#include "rules/check.h"

#include <algorithm>

#include "rules/tactics.h"

namespace XQ {

namespace {

constexpr BoardCoord LINES[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
// The advisor's steps, also used as the four diagonals on which horses and elephants can be
// blocked.
constexpr BoardCoord SHI_STEPS[4] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};

// Does a piece of `player` standing at `from` (one of the given steps away) reach g?
bool stepAttack(Player player, ChessName kind, const BoardCoord* steps, int n, const ChessInfo& g,
                const BoardMap& BoardArray, const ChessGrid& cis, int BoardType) {
    for (int i = 0; i < n; ++i) {
        // The step is subtracted, giving the square from which that step would land on g.
        BoardCoord from = g.coordinate - steps[i];
        if (!OnBoard(from)) continue;
        const ChessInfo& p = cis[from.x][from.y];
        if (p.color == player && p.name == kind &&
            CheckStep(p, g, BoardArray, cis, BoardType, player))
            return true;
    }
    return false;
}

}  // namespace

bool AttacksAlong(Player player, const ChessInfo& g, BoardCoord dir, const BoardMap& BoardArray,
                  const ChessGrid& cis, int BoardType) {
    // Counts pieces of both sides outwards from g. A chariot or the facing general must come
    // first, a cannon second with exactly one piece between. For g at (4,0) and direction (0,1), a
    // soldier at (4,3) and player's cannon at (4,7) make seen 2 at the cannon, so g is attacked.
    int seen = 0;
    for (BoardCoord s = g.coordinate + dir; OnBoard(s); s = s + dir) {
        const ChessInfo& p = cis[s.x][s.y];
        if (p.color == Player::NONE) continue;
        ++seen;
        if (p.color == player) {
            if (seen == 1 && p.name == ChessName::CHE) return true;
            if (seen == 1 && p.name == ChessName::JIANG &&
                CheckStep(p, g, BoardArray, cis, BoardType, player))
                return true;
            if (seen == 2 && p.name == ChessName::PAO) return true;
        }
        // Beyond the second piece nothing on the line can reach g.
        if (seen == 2) break;
    }
    return false;
}

bool AttacksThrough(Player player, const ChessInfo& g, BoardCoord diag, const BoardMap& BoardArray,
                    const ChessGrid& cis, int BoardType) {
    const BoardCoord at = g.coordinate;
    // For g at (4,0) and diag (1,1) the leg is (5,1), and the horse squares it opens are (6,1) and
    // (5,2). A piece of either side on the leg blocks both.
    const BoardCoord leg = at + diag;
    if (!OnBoard(leg) || cis[leg.x][leg.y].color != Player::NONE) return false;
    // The leg of a horse that reaches g is the diagonal neighbour of g on its side, so the
    // empty neighbour opens two horse squares at once.
    for (BoardCoord from : {BoardCoord{at.x + 2 * diag.x, at.y + diag.y},
                            BoardCoord{at.x + diag.x, at.y + 2 * diag.y}}) {
        if (!OnBoard(from)) continue;
        const ChessInfo& p = cis[from.x][from.y];
        if (p.color == player && p.name == ChessName::MA) return true;
    }
    // Elephants never leave their own half, so they reach a general only there.
    if (BoardArray[at.x][at.y] != player) return false;
    // The elephant stands two diagonal steps away, so its midpoint is the same square already
    // found empty above.
    const BoardCoord from = at + diag * 2;
    if (!OnBoard(from)) return false;
    const ChessInfo& p = cis[from.x][from.y];
    return p.color == player && p.name == ChessName::XIANG &&
           CheckStep(p, g, BoardArray, cis, BoardType, player);
}

bool AttacksGeneral(Player player, const ChessInfo& g, const BoardMap& BoardArray,
                    const ChessGrid& cis, int BoardType) {
    const BoardCoord at = g.coordinate;
    for (BoardCoord d : LINES)
        if (AttacksAlong(player, g, d, BoardArray, cis, BoardType)) return true;
    for (BoardCoord d : SHI_STEPS)
        if (AttacksThrough(player, g, d, BoardArray, cis, BoardType)) return true;
    // Soldiers: one step forward onto g, or sideways once g lies across the river for them.
    const int fwd = Forward(player, BoardType);
    // The soldier stands one step behind g as seen in its own direction. The test for zero matters
    // because at.y - 0 would be g's own square.
    if (fwd != 0 && OnBoard(at.x, at.y - fwd)) {
        const ChessInfo& p = cis[at.x][at.y - fwd];
        if (p.color == player && p.name == ChessName::BING) return true;
    }
    // A sideways step stays on the same rank, so if g lies outside player's half the soldier
    // beside it has crossed the river too.
    if (BoardArray[at.x][at.y] != player)
        for (int sx = -1; sx <= 1; sx += 2) {
            if (!OnBoard(at.x + sx, at.y)) continue;
            const ChessInfo& p = cis[at.x + sx][at.y];
            if (p.color == player && p.name == ChessName::BING) return true;
        }
    // Advisors never leave their own half either.
    if (BoardArray[at.x][at.y] == player &&
        stepAttack(player, ChessName::SHI, SHI_STEPS, 4, g, BoardArray, cis, BoardType))
        return true;
    return false;
}

bool AttackedAfter(Player mover, const ChessInfo& g, const BoardCoordMove& m,
                   const BoardMap& BoardArray, const ChessGrid& cis, int BoardType) {
    // Expects cis with m already made. The answer is complete only if g was not attacked before m
    // and is not itself the piece that moved, because only lines touched by m's two squares are
    // examined.
    const Player player = Counter(mover);
    const BoardCoord at = g.coordinate;
    // Gives the unit direction from g towards s, or {0, 0} if s shares no file or rank with g or
    // is g's own square. For g at (4,0), the square (4,6) gives (0,1).
    auto line = [&](BoardCoord s) {
        if (s.x == at.x && s.y != at.y) return BoardCoord{0, s.y > at.y ? 1 : -1};
        if (s.y == at.y && s.x != at.x) return BoardCoord{s.x > at.x ? 1 : -1, 0};
        return BoardCoord{0, 0};
    };
    const BoardCoord from = line(m.state_old), to = line(m.state_new);
    if (!(from == BoardCoord{0, 0}) && AttacksAlong(player, g, from, BoardArray, cis, BoardType))
        return true;
    // A move along one line touches the same direction twice, and one walk is enough.
    if (!(to == BoardCoord{0, 0}) && !(to == from) &&
        AttacksAlong(player, g, to, BoardArray, cis, BoardType))
        return true;
    // Only the square left behind matters here: vacating a diagonal neighbour can free a horse or
    // an elephant, while arriving on one can only block.
    const BoardCoord d = m.state_old - at;
    return Abs(d.x) == 1 && Abs(d.y) == 1 &&
           AttacksThrough(player, g, d, BoardArray, cis, BoardType);
}

Exposure ExposureOf(Player mover, const ChessInfo& g, const BoardMap& BoardArray,
                    const ChessGrid& cis) {
    const Player enemy = Counter(mover);
    const BoardCoord at = g.coordinate;
    Exposure e;
    // Moving the general changes all its lines at once, so its own square is marked in every case.
    e.from[Exposure::Index(at)] = true;
    // A move takes at most one piece off a line and puts at most one on it, so a piece's place
    // in the line's order moves by one at most: a chariot or general second could come first,
    // a cannon first or third could come second.
    for (BoardCoord d : LINES) {
        int seen = 0;
        bool open = false;
        for (BoardCoord s = at + d; OnBoard(s) && seen < 3 && !open; s = s + d) {
            const ChessInfo& c = cis[s.x][s.y];
            if (c.color == Player::NONE) continue;
            ++seen;
            if (c.color != enemy) continue;
            // Generals face each other only along a file, hence d.x == 0. A cannon standing first
            // needs a piece to arrive in between; one standing third needs a piece to leave.
            open = (seen == 2 &&
                    (c.name == ChessName::CHE || (c.name == ChessName::JIANG && d.x == 0))) ||
                   (seen != 2 && c.name == ChessName::PAO);
        }
        if (!open) continue;
        // Marks the line right to the edge for both origins and targets, since leaving may remove
        // a screen and arriving may add one. With g at (4,0) and an enemy cannon first at (4,5), a
        // move to (4,2) would supply the missing screen.
        for (BoardCoord s = at + d; OnBoard(s); s = s + d) {
            e.from[Exposure::Index(s)] = true;
            e.to[Exposure::Index(s)] = true;
        }
    }
    for (BoardCoord d : SHI_STEPS) {
        const BoardCoord leg = at + d;
        if (!OnBoard(leg)) continue;
        auto holds = [&](BoardCoord s, ChessName kind) {
            return OnBoard(s) && cis[s.x][s.y].color == enemy && cis[s.x][s.y].name == kind;
        };
        // Only origins are marked, since just a departure can open the leg. Whether the leg is
        // occupied need not be tested: an empty one has no piece to move away.
        if (holds({at.x + 2 * d.x, at.y + d.y}, ChessName::MA) ||
            holds({at.x + d.x, at.y + 2 * d.y}, ChessName::MA) ||
            (BoardArray[at.x][at.y] == enemy && holds(at + d * 2, ChessName::XIANG)))
            e.from[Exposure::Index(leg)] = true;
    }
    return e;
}

namespace {

// Asks for a side other than the attacker's, so the attacker's own general is never a target.
bool isTargetGeneral(const ChessInfo& c, Player attacker) {
    return c.name == ChessName::JIANG && c.color != attacker;
}

// The candidate walk of one attacker: its first candidate that takes an opposing general.
std::optional<BoardCoordMove> firstAttack(Player player, const ChessInfo& p,
                                          const BoardMap& BoardArray, const ChessGrid& cis,
                                          int BoardType) {
    for (BoardCoord c : CreateCanMoveList(p)) {
        // The candidates are made from the piece's record without the grid, so they must pass the
        // board test before they index it; CheckStep then decides whether the move is legal.
        if (!OnBoard(c)) continue;
        const ChessInfo& t = cis[c.x][c.y];
        if (isTargetGeneral(t, player) && CheckStep(p, t, BoardArray, cis, BoardType, player))
            return BoardCoordMove(p.coordinate, c);
    }
    return std::nullopt;
}

}  // namespace

// A grid with no opposing general gives false.
bool Attacks(Player player, const BoardMap& BoardArray, const ChessGrid& cis, int BoardType) {
    for (int x = 0; x < maxX; ++x)
        for (int y = 0; y < maxY; ++y)
            if (isTargetGeneral(cis[x][y], player) &&
                AttacksGeneral(player, cis[x][y], BoardArray, cis, BoardType))
                return true;
    return false;
}

std::optional<BoardCoordMove> CheckJiang(Player player, const BoardMap& BoardArray,
                                         const ChessGrid& cis, int BoardType) {
    // A quick gate: the walk over all the candidates of player's pieces is made only when an
    // attack exists. The move returned is the first in scan order, by x and then y.
    if (!Attacks(player, BoardArray, cis, BoardType)) return std::nullopt;
    for (int x = 0; x < maxX; ++x)
        for (int y = 0; y < maxY; ++y) {
            const ChessInfo& p = cis[x][y];
            if (p.color != player) continue;
            if (auto m = firstAttack(player, p, BoardArray, cis, BoardType)) return m;
        }
    return std::nullopt;
}

bool CheckJiangSingle(Player player, const BoardMap& BoardArray, const ChessGrid& cis,
                      int BoardType, BoardCoord bc) {
    // A side whose own general is off the grid gets false, whatever piece stands at bc.
    if (GetChessName(player, ChessName::JIANG, cis, 1).empty()) return false;
    const ChessInfo* p = GetChess(cis, bc);
    if (p == nullptr || p->color != player) return false;
    return firstAttack(player, *p, BoardArray, cis, BoardType).has_value();
}

std::optional<BoardCoordMove> CheckBeenJiang(Player player, const BoardMap& BoardArray,
                                             ChessGrid& cis, int BoardType,
                                             const BoardCoordMove& bcm) {
    // The move stays on cis after the return. A caller that needs the old position must copy both
    // squares' records beforehand and put them back with MoveBack.
    MoveTemp(bcm.state_old, bcm.state_new, cis);
    return CheckJiang(Counter(player), BoardArray, cis, BoardType);
}

// One reply that leaves the general unattacked is enough to answer false. If the other side has no
// replies at all the answer is true, even when its general is not attacked now.
bool CheckKill(Player player, const BoardMap& BoardArray, ChessGrid& cis, int BoardType) {
    const MoveList replies = createMoves(Counter(player), BoardType, BoardArray, cis);
    for (const BoardCoordMove& r : replies) {
        ScopedMove made(cis, r);
        if (!Attacks(player, BoardArray, cis, BoardType)) return false;
    }
    return true;
}

bool CheckOnly(Player player, const ChessGrid& cis) {
    int pieces = 0;
    bool general = false;
    for (int x = 0; x < maxX; ++x)
        for (int y = 0; y < maxY; ++y)
            if (cis[x][y].color == player) {
                ++pieces;
                general = general || cis[x][y].name == ChessName::JIANG;
            }
    return pieces == 1 && general;
}

namespace {

// After a move, can the opponent stack its cannons on player's general in a way no answer
// of player parries?
bool allowsDoubleCannon(Player player, ChessGrid& cis, const BoardMap& BoardArray, int BoardType) {
    const Player opp = Counter(player);
    MoveList replies, answers;
    createMoves(opp, BoardType, BoardArray, cis, replies);
    for (const BoardCoordMove& r : replies) {
        ScopedMove reply(cis, r);
        if (!GetMode(opp, cis, BoardArray, BoardType, SHUANGPAO)) continue;
        // This reply leaves the opponent's own general attacked by player, so it does not count as
        // a threat.
        if (Attacks(player, BoardArray, cis, BoardType)) continue;
        createMoves(player, BoardType, BoardArray, cis, answers);
        // Stays false when player has no answers at all, so such a reply counts as a threat that
        // cannot be parried.
        bool parried = false;
        for (const BoardCoordMove& q : answers) {
            ScopedMove answer(cis, q);
            if (!GetMode(opp, cis, BoardArray, BoardType, SHUANGPAO)) {
                parried = true;
                break;
            }
        }
        if (!parried) return true;
    }
    return false;
}

// Removes the flagged moves unless that would leave none.
void removeUnlessAll(MoveList& list, const std::vector<bool>& flagged, size_t count) {
    // When every move is flagged the list stays as it was, so this filter never empties a list
    // that had moves.
    if (count >= list.size()) return;
    // Closes the gaps in place and keeps the order: flagging the second of three moves leaves the
    // first and third. w never passes i, so no unread move is overwritten.
    size_t w = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (!flagged[i]) list[w++] = list[i];
    list.resize(w);
}

}  // namespace

void removeSongJiang(Player player, ChessGrid& cis, const BoardMap& BoardArray, int BoardType,
                     MoveList& listMove) {
    // The first filter is absolute and may leave the list empty; the two after it are preferences
    // that keep at least one move if they receive any.
    if (listMove.empty()) return;
    const Player opp = Counter(player);
    // Step 1. Each move made once: does it give the general away, or allow a double cannon?
    std::vector<bool> givesAway(listMove.size(), false), allowsThreat(listMove.size(), false);
    size_t threats = 0;
    for (size_t i = 0; i < listMove.size(); ++i) {
        ScopedMove made(cis, listMove[i]);
        // The double-cannon test goes through the opponent's replies and the answers to them, so
        // it is run only for moves that keep player's general unattacked. A move that takes the
        // last opposing general skips it and is not flagged.
        if (Attacks(opp, BoardArray, cis, BoardType)) {
            givesAway[i] = true;
        } else if (!GetChessName(opp, ChessName::JIANG, cis, 1).empty() &&
                   allowsDoubleCannon(player, cis, BoardArray, BoardType)) {
            allowsThreat[i] = true;
            ++threats;
        }
    }
    // Step 2. The moves that give the general away always go.
    size_t w = 0;
    for (size_t i = 0; i < listMove.size(); ++i)
        if (!givesAway[i]) {
            listMove[w] = listMove[i];
            // The flags move together with their moves so that the indexes still match in Step 3.
            // The count in threats remains right, because a move that gives the general away was
            // never counted there.
            allowsThreat[w] = allowsThreat[i];
            ++w;
        }
    listMove.resize(w);
    allowsThreat.resize(w);
    // Step 3. Double-cannon threats go, unless that would leave nothing.
    removeUnlessAll(listMove, allowsThreat, threats);
    // With a single move left Step 4 could remove nothing, so its trial moves are skipped.
    if (listMove.size() < 2) return;
    // Step 4. Moves that let a cannon face the general go, unless that would leave nothing.
    std::vector<bool> facing(listMove.size(), false);
    size_t count = 0;
    for (size_t i = 0; i < listMove.size(); ++i) {
        ScopedMove made(cis, listMove[i]);
        // Looks at the position straight after the move, without trying replies as Step 1 does.
        if (GetModeLow(opp, cis, BoardArray, BoardType, SHUANGPAO)) {
            facing[i] = true;
            ++count;
        }
    }
    removeUnlessAll(listMove, facing, count);
}

}  // namespace XQ
