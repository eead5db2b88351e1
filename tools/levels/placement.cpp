/*
 * Decides whether a position may serve as a level and gives positions keys for comparison.
 * PlacementFault walks the board, testing each piece with AllowedSquare and against its count
 * limit, then looks at the generals and the remaining material, and returns the first fault or
 * nullopt. AllowedSquare works on ranks counted from the piece's own side, so one set of rules
 * serves both colours.
 */
#include "tools/levels/placement.h"

#include <algorithm>

#include "rules/check.h"
#include "tools/levels/solver.h"

namespace xqcli {

using XQ::ChessName;
using XQ::Player;

namespace {

// Ranks counted from the side's own back rank (BoardType 2: red's back rank is 9).
int ownRank(Player side, int y) {
    return side == Player::RED ? XQ::maxY - 1 - y : y;
}

}  // namespace

bool AllowedSquare(Player side, ChessName n, int x, int y) {
    int r = ownRank(side, y);
    switch (n) {
        case ChessName::JIANG:
            return x >= 3 && x <= 5 && r <= 2;
        case ChessName::SHI:
            return (r == 1 && x == 4) || ((r == 0 || r == 2) && (x == 3 || x == 5));
        case ChessName::XIANG:
            return ((r == 0 || r == 4) && (x == 2 || x == 6)) ||
                   (r == 2 && (x == 0 || x == 4 || x == 8));
        case ChessName::BING:
            // From own rank 5 on, past the river, a soldier may stand on any file; before that
            // only on the even files it starts from. Red at y = 6 has r = 9 - 6 = 3 and so needs
            // an even x.
            return r >= 5 || ((r == 3 || r == 4) && x % 2 == 0);
        default:
            return true;
    }
}

namespace {

int maxCount(ChessName n) {
    switch (n) {
        case ChessName::JIANG:
            return 1;
        case ChessName::BING:
            return 5;
        default:
            return 2;
    }
}

}  // namespace

std::optional<std::string> PlacementFault(const XQ::Position& p) {
    int count[2][7] = {};
    XQ::BoardCoord general[2];
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y) {
            const XQ::ChessInfo& c = p.cis[x][y];
            if (c.IsEmpty()) continue;
            int side = static_cast<int>(c.color), kind = static_cast<int>(c.name);
            if (!AllowedSquare(c.color, c.name, x, y))
                return std::string(XQ::ToString(c.color)) + " " + XQ::ToString(c.name) +
                       " cannot stand on " + std::to_string(x) + std::to_string(y);
            if (++count[side][kind] > maxCount(c.name))
                return std::string("too many ") + XQ::ToString(c.color) + " " +
                       XQ::ToString(c.name);
            if (c.name == ChessName::JIANG) general[side] = {x, y};
        }
    // A second general was refused in the loop above, so a count other than 1 here means none.
    for (int side = 0; side < 2; ++side)
        if (count[side][static_cast<int>(ChessName::JIANG)] != 1)
            return std::string(XQ::ToString(static_cast<Player>(side))) + " has no general";
    // The palace rule has already put black's general at y 0..2 and red's at 7..9, so the scan
    // runs from black to red; one piece between them is enough to close the file.
    if (general[0].x == general[1].x) {
        bool open = true;
        for (int y = general[1].y + 1; y < general[0].y; ++y)
            if (!p.cis[general[0].x][y].IsEmpty()) open = false;
        if (open) return std::string("the generals face each other");
    }
    int black = 0, red = 0;
    for (int k = 0; k < 6; ++k) red += count[0][k], black += count[1][k];
    if (black == 0) return std::string("black has nothing but its general");
    if (red == 0) return std::string("red has nothing but its general");
    XQ::BoardMap map = XQ::CreateBoardArray(BOARD_TYPE);
    if (XQ::Attacks(Player::RED, map, p.cis, BOARD_TYPE))
        return std::string("red can take black's general at once");
    return std::nullopt;
}

// Takes the smaller of the board text and its left-right mirror, so a position and its mirror
// image share one key. Black's codes start 8 above red's, which keeps the 7 kinds of each colour
// apart. The side to move is not in the key.
std::string CanonicalKey(const XQ::Position& p) {
    std::string a, b;
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y) {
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

// Both generals are included in the count.
int PieceCount(const XQ::Position& p) {
    int n = 0;
    for (const auto& file : p.cis)
        for (const auto& c : file) n += !c.IsEmpty();
    return n;
}

}  // namespace xqcli
