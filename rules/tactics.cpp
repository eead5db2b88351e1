/*
 * Names what a move achieved from the position after it. GetTypes first settles the win and the
 * mate, then whether the mover attacks the general, and only then asks GetMode for the pattern
 * that belongs to the kind of piece moved. The pattern tests recognise a piece by the address of
 * its record, so lists and walks must use the same grid. GetModeLow is a separate, looser cannon
 * test that GetTypes does not call.
 */
#include "rules/tactics.h"

#include "rules/outcome.h"

namespace XQ {

namespace {

bool onLine(BoardCoord a, BoardCoord b) {
    return a.x == b.x || a.y == b.y;
}

// Visits the squares from `from` towards `to` on one line, `to` included.
template <class Visit>
void walkLine(const ChessGrid& cis, BoardCoord from, BoardCoord to, Visit visit) {
    // Both squares must share a rank or file, or the unit steps would miss the target. From (1,4)
    // to (4,4) the direction is (1,0) and the visits are (2,4), (3,4) and (4,4).
    BoardCoord v = to - from;
    BoardCoord d = v.Direction();
    for (int k = 1; k <= v.GetLength(); ++k) {
        BoardCoord s = from + d * k;
        visit(cis[s.x][s.y]);
    }
}

bool shuangPao(Player player, const ChessGrid& cis, const ChessInfo& g) {
    PieceList cannons = GetChessName(player, ChessName::PAO, cis, 2);
    if (cannons.size() != 2) return false;
    bool clear = true, stacked = false;
    for (const ChessInfo* c : cannons) {
        // A cannon off the general's lines is skipped; it cannot stand between the other one and
        // the general either, so stacked then stays false.
        if (!onLine(c->coordinate, g.coordinate)) continue;
        walkLine(cis, c->coordinate, g.coordinate, [&](const ChessInfo& s) {
            // The walk ends on the general's own square, which must not count as a blocker.
            if (s.name == ChessName::NONE || &s == &g) return;
            if (s.color == player && s.name == ChessName::PAO)
                stacked = true;
            else
                clear = false;
        });
    }
    // Cannons at (4,2) and (4,5) against a general at (4,9) pass: the first walk meets the second
    // cannon and nothing else. Another piece on (4,7) clears the flag, and cannons on two
    // different lines never set stacked.
    return clear && stacked;
}

// Does the chariot cover square s, with the general's own square not shielding it?
bool covers(const ChessGrid& cis, const ChessInfo& chariot, BoardCoord s, const ChessInfo& g) {
    BoardCoord at = chariot.coordinate;
    // A chariot does not cover the square it stands on, so if the general can take it, the other
    // chariot has to guard that square.
    if (s == at || !onLine(s, at)) return false;
    BoardCoord v = s - at;
    BoardCoord d = v.Direction();
    for (int k = 1; k < v.GetLength(); ++k) {
        const ChessInfo& c = cis[at.x + d.x * k][at.y + d.y * k];
        // The general will have left its square when it flees. With the chariot on (4,0) and the
        // general on (4,8), (4,9) is still covered.
        if (c.name != ChessName::NONE && &c != &g) return false;
    }
    return true;
}

bool shuangJuCuo(Player player, const ChessGrid& cis, const BoardMap& BoardArray, int BoardType,
                 const ChessInfo& g) {
    PieceList chariots = GetChessName(player, ChessName::CHE, cis, 2);
    if (chariots.size() != 2) return false;
    const ChessInfo& A = *chariots[0];
    const ChessInfo& B = *chariots[1];
    // Chariots sharing a rank or file are not this pattern, whatever they attack.
    if (onLine(A.coordinate, B.coordinate)) return false;
    bool a = CheckJiangSingle(player, BoardArray, cis, BoardType, A.coordinate);
    bool b = CheckJiangSingle(player, BoardArray, cis, BoardType, B.coordinate);
    if (a && b) return true;
    if (!a && !b) return false;
    // From here exactly one chariot passed CheckJiangSingle; R is the other, which has to earn its
    // part by guarding a flight square.
    const ChessInfo& R = a ? B : A;
    bool rCovers = false;
    for (BoardCoord s : CreateCanMoveList(g)) {
        if (!OnBoard(s)) continue;
        const ChessInfo& t = cis[s.x][s.y];
        if (t.color == g.color) continue;
        // Only squares that CheckStep accepts for the general count as flights; its own pieces
        // were ruled out above.
        if (!CheckStep(g, t, BoardArray, cis, BoardType, g.color)) continue;
        bool byA = covers(cis, A, s, g), byB = covers(cis, B, s, g);
        // One unguarded flight square is enough to refuse the pattern.
        if (!byA && !byB) return false;
        if (&R == &A ? byA : byB) rCovers = true;
    }
    // False as well when the general had no flight square at all, since R then guarded nothing.
    return rCovers;
}

// Returns a pointer to the general's record, or null when that side has none; callers must test it
// before use.
const ChessInfo* opposingGeneral(Player player, const ChessGrid& cis) {
    PieceList g = GetChessName(Counter(player), ChessName::JIANG, cis, 1);
    return g.empty() ? nullptr : g[0];
}

}  // namespace

bool GetMode(Player player, const ChessGrid& cis, const BoardMap& BoardArray, int BoardType,
             std::string_view t) {
    const ChessInfo* g = opposingGeneral(player, cis);
    if (g == nullptr) return true;
    if (t == SHUANGPAO) return shuangPao(player, cis, *g);
    if (t == SHUANGJUCUO) return shuangJuCuo(player, cis, BoardArray, BoardType, *g);
    return false;
}

bool GetModeLow(Player player, const ChessGrid& cis, const BoardMap&, int, std::string_view t) {
    const ChessInfo* g = opposingGeneral(player, cis);
    if (g == nullptr) return true;
    if (t != SHUANGPAO) return false;
    PieceList cannons = GetChessName(player, ChessName::PAO, cis, 2);
    if (cannons.size() != 2) return false;
    bool clear = true, seenOpen = false;
    for (const ChessInfo* c : cannons) {
        if (onLine(c->coordinate, g->coordinate)) {
            walkLine(cis, c->coordinate, g->coordinate, [&](const ChessInfo& s) {
                // For a cannon right beside the general this is the only square visited, so
                // seenOpen stays false and the cannon does not qualify.
                if (&s == g) return;
                if (s.name == ChessName::NONE)
                    seenOpen = true;
                else
                    clear = false;
            });
        }
        if (clear && seenOpen) return true;
    }
    return false;
}

EffectInfo GetTypes(Player player, const ChessGrid& position, const BoardMap& BoardArray,
                    int BoardType, ChessName cn) {
    ChessGrid cis = position;  // CheckKill makes and unmakes on its own copy
    EffectInfo e;
    // Kill comes from MoverWins alone; the mate found below affects only the list.
    e.Kill = MoverWins(player, cis, BoardArray, BoardType);
    // Step 1. Mate: the mover is not in check and the other side cannot end the attack.
    const bool mate = !Attacks(Counter(player), BoardArray, cis, BoardType) &&
                      CheckKill(player, BoardArray, cis, BoardType);
    // Step 2. No check: a mate without check is a stalemate win (KunBi).
    if (!Attacks(player, BoardArray, cis, BoardType)) {
        // Without check no pattern is looked for, so the list is either KunBi alone or empty.
        if (mate) e.list.emplace_back(KUNBI);
        return e;
    }
    // Step 3. A named mating pattern of the piece that moved, else a plain check.
    if (cn == ChessName::CHE && GetMode(player, cis, BoardArray, BoardType, SHUANGJUCUO))
        e.list.emplace_back(SHUANGJUCUO);
    else if (cn == ChessName::PAO && GetMode(player, cis, BoardArray, BoardType, SHUANGPAO))
        e.list.emplace_back(SHUANGPAO);
    else
        e.list.emplace_back(JIANGJUN);
    // Added after the check's name, so a double cannon mate gives "ShuangPao", then "JueSha".
    if (mate) e.list.emplace_back(JUESHA);
    return e;
}

}  // namespace XQ
