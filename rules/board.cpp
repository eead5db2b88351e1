/*
 * Supplies the basic operations on pieces and the board: names to and from text, empty cells and
 * grids, the map of sides, and lookups by coordinate or by piece. Grids are indexed [x][y], and
 * EmptyGrid gives each cell its own indices as coordinate. The lookups return pointers into the
 * caller's grid, not copies, so they last no longer than that grid.
 */
#include "rules/board.h"

#include <cctype>

namespace XQ {

const char* ToString(Player p) {
    switch (p) {
        case Player::RED:
            return "RED";
        case Player::BLACK:
            return "BLACK";
        case Player::NONE:
            return "NONE";
    }
    // Reached by a value outside the enumeration, which the switch doesn't catch.
    return "NONE";
}

const char* ToString(ChessName n) {
    switch (n) {
        case ChessName::BING:
            return "BING";
        case ChessName::PAO:
            return "PAO";
        case ChessName::CHE:
            return "CHE";
        case ChessName::MA:
            return "MA";
        case ChessName::XIANG:
            return "XIANG";
        case ChessName::SHI:
            return "SHI";
        case ChessName::JIANG:
            return "JIANG";
        case ChessName::NONE:
            return "NONE";
    }
    return "NONE";
}

namespace {
std::string lower(const char* s) {
    std::string r(s);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}
}  // namespace

std::string LowerName(Player p) {
    return lower(ToString(p));
}

std::string LowerName(ChessName n) {
    return lower(ToString(n));
}

// Ignores case, so "che" and "CHE" both give CHE. The loop counts from 0 up to NONE, so NONE must
// stay last and the values without gaps; "none" itself gives nullopt.
std::optional<ChessName> ChessNameOf(std::string_view name) {
    std::string up;
    for (char c : name) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int k = 0; k < static_cast<int>(ChessName::NONE); ++k)
        if (up == ToString(static_cast<ChessName>(k))) return static_cast<ChessName>(k);
    return std::nullopt;
}

std::string BoardCoord::ToString() const {
    return std::to_string(x) + " " + std::to_string(y);
}

std::string ChessInfo::ToString() const {
    return std::string(XQ::ToString(color)) + " " + XQ::ToString(name) + " " +
           coordinate.ToString();
}

std::string BoardCoordMove::ToString() const {
    return state_old.ToString() + " -> " + state_new.ToString();
}

ChessInfo EmptyChess(BoardCoord at) {
    ChessInfo c;
    c.color = Player::NONE;
    c.name = ChessName::NONE;
    c.coordinate = at;
    return c;
}

ChessGrid EmptyGrid() {
    ChessGrid g;
    for (int x = 0; x < maxX; ++x)
        for (int y = 0; y < maxY; ++y) g[x][y] = EmptyChess({x, y});
    return g;
}

BoardMap CreateBoardArray(int BoardType) {
    BoardMap m;
    for (int x = 0; x < maxX; ++x)
        for (int y = 0; y < maxY; ++y) {
            bool low = y <= 4;
            // BoardType 1 puts red on y 0 to 4 and black above; any other value swaps them. For
            // type 1, y = 7 compares false with true and gives BLACK; for type 2 it compares false
            // with false and gives RED.
            m[x][y] = (low == (BoardType == 1)) ? Player::RED : Player::BLACK;
        }
    return m;
}

ChessInfo* GetChess(ChessGrid& cis, BoardCoord bc) {
    return OnBoard(bc) ? &cis[bc.x][bc.y] : nullptr;
}

const ChessInfo* GetChess(const ChessGrid& cis, BoardCoord bc) {
    return OnBoard(bc) ? &cis[bc.x][bc.y] : nullptr;
}

// Scans x by x and, within each, by rising y, so the results come in that order. It stops once num
// pieces are found or the list is full; fewer matches give a shorter list, possibly empty.
PieceList GetChessName(Player player, ChessName cn, ChessGrid& cis, int num) {
    PieceList found;
    for (int x = 0; x < maxX; ++x)
        for (int y = 0; y < maxY; ++y) {
            if (found.size() >= num || found.size() >= PieceList::CAPACITY) return found;
            ChessInfo& c = cis[x][y];
            if (c.color == player && c.name == cn) found.push_back(&c);
        }
    return found;
}

PieceList GetChessName(Player player, ChessName cn, const ChessGrid& cis, int num) {
    // The cast lets both overloads share one scan, which writes nothing. The list still holds
    // non-const pointers, and callers must not change a const grid through them.
    return GetChessName(player, cn, const_cast<ChessGrid&>(cis), num);
}

}  // namespace XQ
