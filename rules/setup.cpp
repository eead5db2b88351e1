/*
 * Judges a piece grid that was set up rather than reached by play. PieceSetFault counts pieces
 * against a set and ignores where they stand, while PlacementWarnings looks at squares and at the
 * two generals and ignores the counts. Both only read the grid and share no state.
 * PlacementWarnings uses the first general found for a side, so its result covers the whole grid
 * only once PieceSetFault has returned nullopt.
 */
#include "rules/setup.h"

#include "rules/board.h"
#include "rules/check.h"

namespace XQ {

namespace {

// Ranks counted from the side's own back rank.
int ownRank(Player side, int y, int BoardType) {
    // With BoardType 1 RED's home is at y = 0, with any other value BLACK's is. RED at y = 9 with
    // BoardType 2 is therefore on own rank 10 - 1 - 9 = 0.
    const bool homeLow = (side == Player::RED) == (BoardType == 1);
    return homeLow ? y : maxY - 1 - y;
}

std::string square(int x, int y) {
    return std::to_string(x) + std::to_string(y);
}

}  // namespace

int SetCount(ChessName n) {
    switch (n) {
        case ChessName::JIANG:
            return 1;
        case ChessName::BING:
            return 5;
        case ChessName::NONE:
            return 0;
        default:
            return 2;
    }
}

std::optional<std::string> PieceSetFault(const ChessGrid& cis) {
    // The kinds before NONE index the 7 columns and the two sides the 2 rows; an empty square's
    // values would write outside the array, hence the tests before the increment.
    int count[2][7] = {};
    for (const auto& file : cis)
        for (const ChessInfo& c : file)
            if (c.color == Player::RED || c.color == Player::BLACK)
                if (c.name != ChessName::NONE)
                    ++count[static_cast<int>(c.color)][static_cast<int>(c.name)];
    // Both sides' generals come before any surplus: six RED soldiers and no BLACK general are
    // reported as the missing general.
    for (Player side : {Player::RED, Player::BLACK}) {
        const int generals = count[static_cast<int>(side)][static_cast<int>(ChessName::JIANG)];
        if (generals == 0) return std::string(ToString(side)) + " has no general";
        if (generals > 1)
            return std::string(ToString(side)) + " has " + std::to_string(generals) +
                   " generals, a set has 1";
    }
    for (Player side : {Player::RED, Player::BLACK})
        for (int k = 0; k < static_cast<int>(ChessName::NONE); ++k) {
            const ChessName n = static_cast<ChessName>(k);
            const int have = count[static_cast<int>(side)][k];
            if (have > SetCount(n))
                return "too many " + std::string(ToString(side)) + " " + ToString(n) + ": " +
                       std::to_string(have) + ", a set has " + std::to_string(SetCount(n));
        }
    return std::nullopt;
}

bool AllowedSquare(Player side, ChessName n, int x, int y, int BoardType) {
    const int r = ownRank(side, y, BoardType);
    switch (n) {
        case ChessName::JIANG:
            return x >= 3 && x <= 5 && r <= 2;
        case ChessName::SHI:
            return (r == 1 && x == 4) || ((r == 0 || r == 2) && (x == 3 || x == 5));
        case ChessName::XIANG:
            // Seven points, two files and two ranks apart, on the side's own half.
            return ((r == 0 || r == 4) && (x == 2 || x == 6)) ||
                   (r == 2 && (x == 0 || x == 4 || x == 8));
        case ChessName::BING:
            // A soldier moves only forward until it crosses the river, so on ranks 3 and 4 it is
            // still on its even starting file; from rank 5 on it may have stepped sideways.
            return r >= 5 || ((r == 3 || r == 4) && x % 2 == 0);
        default:
            return true;
    }
}

std::vector<std::string> PlacementWarnings(const ChessGrid& cis, Player side, int BoardType) {
    std::vector<std::string> out;
    for (int x = 0; x < maxX; ++x)
        for (int y = 0; y < maxY; ++y) {
            const ChessInfo& c = cis[x][y];
            if (c.IsEmpty() || AllowedSquare(c.color, c.name, x, y, BoardType)) continue;
            out.push_back(std::string(ToString(c.color)) + " " + ToString(c.name) + " on " +
                          square(x, y) + ", where no game puts it");
        }
    const PieceList red = GetChessName(Player::RED, ChessName::JIANG, cis, 1);
    const PieceList black = GetChessName(Player::BLACK, ChessName::JIANG, cis, 1);
    // An empty list has no record at [0], so a grid lacking a general skips these tests.
    if (!red.empty() && !black.empty()) {
        if (GeneralsFace(cis, red[0]->coordinate, black[0]->coordinate))
            out.push_back("the generals face each other");
        else if (Attacks(side, CreateBoardArray(BoardType), cis, BoardType))
            out.push_back(std::string(ToString(side)) + ", to move, can take the general");
    }
    return out;
}

}  // namespace XQ
