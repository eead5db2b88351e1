/*
 * Tests whether a position is fit to be a puzzle and turns positions into text that can be
 * compared. The placement test stops at the first broken rule and returns it as a readable reason.
 * The key folds left-right mirror images together, so the generator can skip repeats with a plain
 * set of strings. All of it reads only the grid and keeps no state.
 */
#include "ai/placement.h"

#include <algorithm>

#include "ai/solver.h"
#include "rules/check.h"
#include "rules/setup.h"

namespace levels {

using XQ::ChessName;
using XQ::Player;

std::optional<std::string> PlacementFault(const XQ::Position& p) {
    if (auto fault = XQ::PieceSetFault(p.cis)) return fault;
    int count[2][7] = {};
    XQ::BoardCoord general[2];
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y) {
            const XQ::ChessInfo& c = p.cis[x][y];
            if (c.IsEmpty()) continue;
            int side = static_cast<int>(c.color), kind = static_cast<int>(c.name);
            if (!XQ::AllowedSquare(c.color, c.name, x, y, BOARD_TYPE))
                return std::string(XQ::ToString(c.color)) + " " + XQ::ToString(c.name) +
                       " cannot stand on " + std::to_string(x) + std::to_string(y);
            ++count[side][kind];
            if (c.name == ChessName::JIANG) general[side] = {x, y};
        }
    if (XQ::GeneralsFace(p.cis, general[0], general[1]))
        return std::string("the generals face each other");
    int black = 0, red = 0;
    // Index 6, the general, stays out of both sums. The solver counts a bare black general as
    // already lost, so such a position would leave red nothing to win.
    for (int k = 0; k < 6; ++k) red += count[0][k], black += count[1][k];
    if (black == 0) return std::string("black has nothing but its general");
    if (red == 0) return std::string("red has nothing but its general");
    XQ::BoardMap map = XQ::CreateBoardArray(BOARD_TYPE);
    if (XQ::Attacks(Player::RED, map, p.cis, BOARD_TYPE))
        return std::string("red can take black's general at once");
    return std::nullopt;
}

std::string CanonicalKey(const XQ::Position& p) {
    std::string a, b;
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y) {
            // Eight letters are set aside per color, so sides never share one: color 1, kind 2
            // gives 'a' + 10 = 'k'.
            auto code = [](const XQ::ChessInfo& c) {
                return c.IsEmpty() ? '.'
                                   : static_cast<char>('a' + static_cast<int>(c.color) * 8 +
                                                       static_cast<int>(c.name));
            };
            a += code(p.cis[x][y]);
            b += code(p.cis[XQ::maxX - 1 - x][y]);
        }
    return std::min(a, b);
}

int PieceCount(const XQ::Position& p) {
    int n = 0;
    for (const auto& file : p.cis)
        for (const auto& c : file) n += !c.IsEmpty();
    return n;
}

}  // namespace levels
