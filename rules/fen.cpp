/*
 * Converts between FEN text and a board grid in both directions. Reading walks the board field
 * once, filling a local Position that reaches the caller only after the row, side and optional
 * piece-set checks pass. Writing walks the same rows and packs runs of empty squares into digits.
 * Both directions map rows through rankOfRow, so a text must be read and written with the same
 * BoardType to describe the same board.
 */
#include "rules/fen.h"

#include <cctype>

#include "rules/board.h"
#include "rules/setup.h"

namespace XQ {

namespace {

// Case is dropped here, so the caller takes the color from the letter itself. The cast matters
// because tolower is undefined for negative char values.
std::optional<ChessName> kindOfLetter(char c) {
    switch (std::tolower(static_cast<unsigned char>(c))) {
        case 'k':
            return ChessName::JIANG;
        case 'a':
            return ChessName::SHI;
        case 'b':
        case 'e':
            return ChessName::XIANG;
        case 'n':
        case 'h':
            return ChessName::MA;
        case 'r':
            return ChessName::CHE;
        case 'c':
            return ChessName::PAO;
        case 'p':
            return ChessName::BING;
        default:
            return std::nullopt;
    }
}

// Gives one letter per kind, so a piece read as 'h' is written back as 'n'.
char letterOf(ChessName n) {
    switch (n) {
        case ChessName::JIANG:
            return 'k';
        case ChessName::SHI:
            return 'a';
        case ChessName::XIANG:
            return 'b';
        case ChessName::MA:
            return 'n';
        case ChessName::CHE:
            return 'r';
        case ChessName::PAO:
            return 'c';
        case ChessName::BING:
            return 'p';
        case ChessName::NONE:
            break;
    }
    return '?';
}

// Its own inverse: with BoardType 1, row 0 is rank 9 and row 9 is rank 0.
int rankOfRow(int row, int BoardType) {
    return BoardType == 1 ? maxY - 1 - row : row;
}

}  // namespace

std::optional<FenError> ParseFen(std::string_view fen, int BoardType, Position& out,
                                 FenCheck check) {
    size_t space = fen.find(' ');
    std::string_view board = fen.substr(0, space);
    Position p;
    p.cis = EmptyGrid();
    int row = 0, file = 0;
    for (size_t i = 0; i <= board.size(); ++i) {
        // An imagined '/' after the last character closes the final row through the same length
        // check as the others. A real '/' after ten full rows therefore leads to an eleventh row
        // and fails.
        char c = i < board.size() ? board[i] : '/';
        std::string where = "row " + std::to_string(row + 1);
        if (c == '/') {
            if (row >= maxY) return FenError{"more than 10 rows"};
            if (file != maxX)
                return FenError{where + " has " + std::to_string(file) + " files, expected 9"};
            ++row;
            file = 0;
            continue;
        }
        // Keeps the grid index in range: row 10 would map to rank 10 or -1.
        if (row >= maxY) return FenError{"more than 10 rows"};
        if (c >= '1' && c <= '9') {
            file += c - '0';
            // A digit may fill the row exactly, while a letter needs a free file: "p9" reaches 10
            // and fails.
            if (file > maxX) return FenError{where + " is longer than 9 files"};
            continue;
        }
        std::optional<ChessName> kind = kindOfLetter(c);
        if (!kind) return FenError{where + ": unknown character '" + std::string(1, c) + "'"};
        if (file >= maxX) return FenError{where + " is longer than 9 files"};
        ChessInfo& sq = p.cis[file][rankOfRow(row, BoardType)];
        sq.name = *kind;
        sq.color = std::isupper(static_cast<unsigned char>(c)) ? Player::RED : Player::BLACK;
        ++file;
    }
    if (row != maxY) return FenError{"expected 10 rows, found " + std::to_string(row)};
    if (space != std::string_view::npos) {
        std::string_view rest = fen.substr(space + 1);
        size_t start = rest.find_first_not_of(' ');
        if (start != std::string_view::npos) {
            // Without a further space, find returns npos and the huge count is cut at the end of
            // rest. Fields after the side are not read.
            std::string_view side = rest.substr(start, rest.find(' ', start) - start);
            if (side == "w" || side == "r")
                p.side = Player::RED;
            else if (side == "b")
                p.side = Player::BLACK;
            else
                return FenError{"side to move must be w, r or b, not '" + std::string(side) + "'"};
        }
    }
    if (check == FenCheck::PIECE_SET)
        if (auto fault = PieceSetFault(p.cis)) return FenError{*fault};
    out = p;
    return std::nullopt;
}

std::string ToFen(const Position& p, int BoardType) {
    std::string s;
    for (int row = 0; row < maxY; ++row) {
        if (row) s += '/';
        int empty = 0;
        for (int x = 0; x < maxX; ++x) {
            const ChessInfo& c = p.cis[x][rankOfRow(row, BoardType)];
            if (c.color == Player::NONE) {
                ++empty;
                continue;
            }
            // A run is at most 9, so one digit holds it: "1c5c1" writes 1 and 5 here, and the last
            // 1 after the loop.
            if (empty) s += char('0' + empty);
            empty = 0;
            char l = letterOf(c.name);
            s += c.color == Player::RED ? char(std::toupper(l)) : l;
        }
        if (empty) s += char('0' + empty);
    }
    s += p.side == Player::BLACK ? " b" : " w";
    return s;
}

std::optional<Player> ParsePlayer(std::string_view t) {
    if (t == "red" || t == "r" || t == "w" || t == "RED") return Player::RED;
    if (t == "black" || t == "b" || t == "BLACK") return Player::BLACK;
    return std::nullopt;
}

std::optional<ChessName> ParseChessName(std::string_view t) {
    if (auto n = ChessNameOf(t)) return n;
    if (t.size() == 1) return kindOfLetter(t[0]);
    return std::nullopt;
}

}  // namespace XQ
