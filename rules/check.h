// Questions about generals: check, a single attacker, self-check, mate, a bare general, and the
// root screening of the computer's candidate moves. An attack on a general is always a piece of
// the attacking side whose movement rule reaches the general's square, so facing generals count.
#pragma once

#include <bitset>
#include <optional>

#include "rules/movegen.h"

namespace XQ {

// Does player attack the opponent's general? Exact boolean form of CheckJiang, found by looking
// outwards from the general instead of walking every attacker's candidates.
bool Attacks(Player player, const BoardMap& BoardArray, const ChessGrid& cis, int BoardType);

// Does a piece of player reach the general g (a record of the grid)? The per-general half of
// Attacks, for callers that track where the generals stand.
bool AttacksGeneral(Player player, const ChessInfo& g, const BoardMap& BoardArray,
                    const ChessGrid& cis, int BoardType);

// The halves of AttacksGeneral, for callers that know where an attack could have opened.
// A chariot or facing general as the first piece from g along dir (a unit rank or file step),
// or a cannon as the second:
bool AttacksAlong(Player player, const ChessInfo& g, BoardCoord dir, const BoardMap& BoardArray,
                  const ChessGrid& cis, int BoardType);
// A horse whose leg, or an elephant whose eye, is the empty diagonal neighbour g + diag:
bool AttacksThrough(Player player, const ChessInfo& g, BoardCoord diag, const BoardMap& BoardArray,
                    const ChessGrid& cis, int BoardType);

// AttacksGeneral(Counter(mover), g, ...) after the mover's move m, now made on cis, from a
// position where the mover's general g was not attacked and m did not move it. Only the lines
// through g that m emptied or filled and the leg or eye m emptied can hold a new attack.
bool AttackedAfter(Player mover, const ChessInfo& g, const BoardCoordMove& m,
                   const BoardMap& BoardArray, const ChessGrid& cis, int BoardType);

// Where a move of mover, whose general g is not attacked, could expose it: the squares of the
// lines from g on which one piece more or less lets an enemy chariot, facing general or cannon
// reach g, the diagonal neighbours that are the leg of an enemy horse or the eye of an enemy
// elephant, and g itself. A move that neither leaves a `from` square nor enters a `to` square
// leaves g unattacked.
struct Exposure {
    std::bitset<maxX * maxY> from, to;

    static int Index(BoardCoord s) { return s.x * maxY + s.y; }
    bool Touches(const BoardCoordMove& m) const {
        return from[Index(m.state_old)] || to[Index(m.state_new)];
    }
};
Exposure ExposureOf(Player mover, const ChessInfo& g, const BoardMap& BoardArray,
                    const ChessGrid& cis);

// The first attack of player on an opposing general: attackers in scan order, each one's
// candidates in CreateCanMoveList order. None when player attacks no general.
std::optional<BoardCoordMove> CheckJiang(Player player, const BoardMap& BoardArray,
                                         const ChessGrid& cis, int BoardType);

// Does the single piece on bc attack the opponent's general? False when player has no general
// or the piece is not player's.
bool CheckJiangSingle(Player player, const BoardMap& BoardArray, const ChessGrid& cis,
                      int BoardType, BoardCoord bc);

// Makes bcm on cis (and leaves it made) and answers whether the opponent then attacks player's
// general. Callers pass a throw-away grid.
std::optional<BoardCoordMove> CheckBeenJiang(Player player, const BoardMap& BoardArray,
                                             ChessGrid& cis, int BoardType,
                                             const BoardCoordMove& bcm);

// Has the opponent no move after which player's attack is over? True when it has no moves at
// all. The grid is used for make/unmake and left as it was.
bool CheckKill(Player player, const BoardMap& BoardArray, ChessGrid& cis, int BoardType);

// Is player down to its bare general?
bool CheckOnly(Player player, const ChessGrid& cis);

// Root screening of player's moves, in place and order-preserving: drops the moves that give the
// general away, then (unless that would drop them all) those that allow an unparriable double
// cannon, then (likewise) those that let a cannon face the general with room to stack.
void removeSongJiang(Player player, ChessGrid& cis, const BoardMap& BoardArray, int BoardType,
                     MoveList& listMove);

}  // namespace XQ
