/*
 * Turns moves into Chinese or ICCS text and reads such text back against a position. The writers
 * work from squares and the orientation and do not test legality; the readers work out an origin
 * and a destination and accept only a move that LegalMoves lists for the side to move. Writing and
 * reading Chinese share fileRanks and doubledFiles, so how a prefix is chosen and how it is
 * understood must change together. BoardType affects y alone; file numbers depend on the side. The
 * readers return nullopt on success and write their out parameter only then.
 */
#include "rules/notation.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "rules/board.h"
#include "rules/movegen.h"
#include "rules/outcome.h"

namespace XQ {

namespace {

// Slot 0 is filler so that a number is the index of its own numeral; numberOf starts at 1 and
// never compares against it.
constexpr const char* RED_NUMERALS[10] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

// n must lie in 1..9: red uses it as a table index, and the other side adds it to '0', which
// yields a digit for a single-digit value only.
std::string numeral(Player side, int n) {
    if (side == Player::RED) return RED_NUMERALS[n];
    return std::string(1, static_cast<char>('0' + n));
}

std::string pieceText(Player side, ChessName n) {
    const bool red = side == Player::RED;
    switch (n) {
        case ChessName::JIANG:
            return red ? "帅" : "将";
        case ChessName::SHI:
            return red ? "仕" : "士";
        case ChessName::XIANG:
            return red ? "相" : "象";
        case ChessName::MA:
            return "马";
        case ChessName::CHE:
            return "车";
        case ChessName::PAO:
            return "炮";
        case ChessName::BING:
            return red ? "兵" : "卒";
        case ChessName::NONE:
            break;
    }
    return "?";
}

// Files as each side counts them, from its own right: red's right is x 8, black's is x 0.
int fileNumber(Player side, int x) {
    return side == Player::RED ? maxX - x : x + 1;
}
// Inverse of fileNumber: red's file 2 is x 7, black's file 2 is x 1.
int fileX(Player side, int number) {
    return side == Player::RED ? maxX - number : number - 1;
}

// How far up the board y lies for side: larger is nearer the other side's back rank.
int advance(Player side, int y, int BoardType) {
    return Forward(side, BoardType) > 0 ? y : maxY - 1 - y;
}

// The ranks of side's pieces of kind on file x, front first.
std::vector<int> fileRanks(const ChessGrid& cis, Player side, ChessName kind, int x,
                           int BoardType) {
    std::vector<int> ys;
    for (int y = 0; y < maxY; ++y)
        if (cis[x][y].color == side && cis[x][y].name == kind) ys.push_back(y);
    // Collected by rising y, which is front first only for a side advancing down the board. For
    // ranks 3 and 6 the order becomes 6, 3 when Forward is 1 and 3, 6 when it is -1.
    std::sort(ys.begin(), ys.end(), [&](int a, int b) {
        return advance(side, a, BoardType) > advance(side, b, BoardType);
    });
    return ys;
}

// The files where side has two or more pieces of kind.
std::vector<int> doubledFiles(const ChessGrid& cis, Player side, ChessName kind, int BoardType) {
    std::vector<int> xs;
    for (int x = 0; x < maxX; ++x)
        if (fileRanks(cis, side, kind, x, BoardType).size() >= 2) xs.push_back(x);
    return xs;
}

bool movesDiagonally(ChessName n) {
    return n == ChessName::MA || n == ChessName::XIANG || n == ChessName::SHI;
}

// index counts from 0 at the front, as fileRanks orders the pieces; prefixIndex must undo what is
// written here. Index 1 is 后 of two, 中 of three, and 二 or 2 of four.
std::string prefixText(Player side, int index, int count) {
    if (count == 2) return index == 0 ? "前" : "后";
    if (count == 3) return index == 0 ? "前" : index == 1 ? "中" : "后";
    return numeral(side, index + 1);
}

// The text split into its characters (UTF-8 sequences), spaces left out.
std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the length of the sequence: 110 means two bytes,
        // 1110 three; whatever is left is taken as four.
        size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
        // A sequence cut short at the end of the text is shortened to the bytes that remain, so i
        // never passes the end.
        n = std::min(n, text.size() - i);
        // Only one-byte characters are tested for space; a full-width space stays and counts as a
        // character.
        if (!(n == 1 && std::isspace(lead))) out.emplace_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// Yields the kind alone. The colour a glyph suggests is ignored, so 卒 also names a red soldier
// when red is to move.
std::optional<ChessName> pieceOf(const std::string& s) {
    struct Name {
        const char* text;
        ChessName kind;
    };
    static const Name NAMES[] = {
        {"帅", ChessName::JIANG}, {"帥", ChessName::JIANG}, {"将", ChessName::JIANG},
        {"將", ChessName::JIANG}, {"仕", ChessName::SHI},   {"士", ChessName::SHI},
        {"相", ChessName::XIANG}, {"象", ChessName::XIANG}, {"马", ChessName::MA},
        {"馬", ChessName::MA},    {"傌", ChessName::MA},    {"车", ChessName::CHE},
        {"車", ChessName::CHE},   {"俥", ChessName::CHE},   {"炮", ChessName::PAO},
        {"砲", ChessName::PAO},   {"包", ChessName::PAO},   {"兵", ChessName::BING},
        {"卒", ChessName::BING},
    };
    for (const Name& n : NAMES)
        if (s == n.text) return n.kind;
    return std::nullopt;
}

// 一…九, 1…9 or the full-width １…９.
std::optional<int> numberOf(const std::string& s) {
    for (int n = 1; n <= 9; ++n) {
        if (s == RED_NUMERALS[n]) return n;
        if (s == std::string(1, static_cast<char>('0' + n))) return n;
        // Full-width digits: U+FF11.. is EF BC 91..
        if (s.size() == 3 && static_cast<unsigned char>(s[0]) == 0xEF &&
            static_cast<unsigned char>(s[1]) == 0xBC &&
            static_cast<unsigned char>(s[2]) == 0x90 + n)
            return n;
    }
    return std::nullopt;
}

// +1 进, -1 退, 0 平.
std::optional<int> directionOf(const std::string& s) {
    if (s == "进" || s == "進") return 1;
    if (s == "退") return -1;
    if (s == "平") return 0;
    return std::nullopt;
}

// The place a prefix names among count pieces on a file, front first.
std::optional<int> prefixIndex(const std::string& s, int count) {
    if (s == "前") return 0;
    // 后 is the last piece whatever the count, so it is also understood where prefixText would
    // write a number.
    if (s == "后" || s == "後") return count - 1;
    if (s == "中") return count == 3 ? std::optional<int>(1) : std::nullopt;
    if (auto n = numberOf(s); n && *n <= count) return *n - 1;
    return std::nullopt;
}

bool isPrefix(const std::string& s) {
    return s == "前" || s == "后" || s == "後" || s == "中" || numberOf(s).has_value();
}

std::string sideName(Player side) {
    return ToString(side);
}

// A filled optional means failure, so callers must not read the result as success when it has a
// value.
std::optional<NotationError> fail(std::string why) {
    return NotationError{std::move(why)};
}

// Builds the full legal list of p.side on each call, which is affordable for the few candidates
// one text yields.
bool isLegal(const Position& p, const BoardCoordMove& m, int BoardType) {
    const MoveList legal = LegalMoves(p.side, p.cis, CreateBoardArray(BoardType), BoardType);
    return std::find(legal.begin(), legal.end(), m) != legal.end();
}

// Where the piece on from goes for direction dir and number n, or an off-board square.
BoardCoord destination(ChessName kind, Player side, BoardCoord from, int dir, int n,
                       int BoardType) {
    const int fwd = Forward(side, BoardType);
    // Applies to the diagonal movers as well: they have no move along a rank, so isLegal turns the
    // square down later.
    if (dir == 0) return {fileX(side, n), from.y};
    if (!movesDiagonally(kind)) return {from.x, from.y + dir * fwd * n};
    // For a diagonal mover n is the target file, so the ranks travelled follow from the files
    // crossed. Black's 马8进7 goes from x 7 to x 6, across 1, hence along 2; with BoardType 1 a
    // horse on y 9 lands on y 7.
    const int tx = fileX(side, n), across = Abs(tx - from.x);
    int along = 0;
    if (kind == ChessName::MA) along = across == 1 ? 2 : across == 2 ? 1 : 0;
    if (kind == ChessName::XIANG) along = across == 2 ? 2 : 0;
    if (kind == ChessName::SHI) along = across == 1 ? 1 : 0;
    // The piece cannot cross that many files in one step, so no square fits.
    if (along == 0) return {};
    return {tx, from.y + dir * fwd * along};
}

}  // namespace

// p must be the position before the move. The side is taken from the piece on the origin square,
// not from p.side, so a move of either side can be written.
std::string ToChinese(const Position& p, const BoardCoordMove& m, int BoardType) {
    const BoardCoord from = m.state_old, to = m.state_new;
    if (!OnBoard(from) || !OnBoard(to)) return "";
    const ChessInfo& c = p.cis[from.x][from.y];
    if (c.IsEmpty()) return "";
    const Player side = c.color;
    const std::vector<int> ranks = fileRanks(p.cis, side, c.name, from.x, BoardType);
    std::string text;
    if (ranks.size() >= 2) {
        // The search always finds from.y, because the piece itself is one of those fileRanks
        // collected.
        const int index =
            static_cast<int>(std::find(ranks.begin(), ranks.end(), from.y) - ranks.begin());
        text = prefixText(side, index, static_cast<int>(ranks.size()));
        // With several doubled files, prefix and piece would fit more than one file, so the file
        // takes the place of the piece; ParseChinese refuses the shorter form in that case.
        text += doubledFiles(p.cis, side, c.name, BoardType).size() > 1
                    ? numeral(side, fileNumber(side, from.x))
                    : pieceText(side, c.name);
    } else {
        text = pieceText(side, c.name) + numeral(side, fileNumber(side, from.x));
    }
    // Positive means towards the other side in either orientation: black going from y 9 to y 7
    // with BoardType 1 gives -2 * -1 = 2, written 进.
    const int up = (to.y - from.y) * Forward(side, BoardType);
    if (up == 0) return text + "平" + numeral(side, fileNumber(side, to.x));
    text += up > 0 ? "进" : "退";
    if (movesDiagonally(c.name)) return text + numeral(side, fileNumber(side, to.x));
    return text + numeral(side, Abs(up));
}

std::string ToIccs(const BoardCoordMove& m, int BoardType) {
    auto square = [&](BoardCoord s) {
        // Ranks count from red's back rank, so y is mirrored when red sits at the top: y 7 then
        // becomes rank 2.
        const int rank = BoardType == 1 ? s.y : maxY - 1 - s.y;
        return std::string{static_cast<char>('a' + s.x), static_cast<char>('0' + rank)};
    };
    return square(m.state_old) + square(m.state_new);
}

std::optional<NotationError> ParseChinese(const Position& p, std::string_view text, int BoardType,
                                          BoardCoordMove& out) {
    const std::vector<std::string> cs = characters(text);
    const std::string quoted = "\"" + std::string(text) + "\"";
    if (cs.size() != 4) return fail(quoted + " is not four characters (e.g. 炮二平五)");
    const Player side = p.side;
    const std::string who = sideName(side);

    // Step 1. The piece: kind and file, or a prefix that picks one of several on a file.
    std::vector<BoardCoord> origins;
    ChessName kind = ChessName::NONE;
    if (auto k = pieceOf(cs[0])) {
        kind = *k;
        auto file = numberOf(cs[1]);
        if (!file) return fail(quoted + ": '" + cs[1] + "' is not a file");
        const int x = fileX(side, *file);
        // Every piece of the kind on the file stays a candidate, and legality decides later. With
        // red advisors on y 0 and y 2 of file 四 and BoardType 1, 仕四进五 fits only the first, since y
        // 3 is outside the palace.
        for (int y : fileRanks(p.cis, side, kind, x, BoardType)) origins.push_back({x, y});
        if (origins.empty())
            return fail(quoted + ": no " + who + " " + ToString(kind) + " on file " + cs[1]);
    } else if (isPrefix(cs[0])) {
        std::optional<int> x;
        if (auto k = pieceOf(cs[1])) {
            kind = *k;
            const std::vector<int> files = doubledFiles(p.cis, side, kind, BoardType);
            if (files.empty())
                return fail(quoted + ": no two " + who + " " + ToString(kind) + " on one file");
            if (files.size() > 1)
                return fail(quoted + ": " + who + " " + ToString(kind) +
                            " stand doubled on more than one file; name the file after '" + cs[0] +
                            "'");
            x = files[0];
        } else if (auto file = numberOf(cs[1])) {
            x = fileX(side, *file);
            // The text gives no kind here, so the file is searched for one that stands doubled.
            // The loop bound relies on NONE being numbered after the real kinds.
            for (int k = 0; k < static_cast<int>(ChessName::NONE); ++k)
                if (fileRanks(p.cis, side, static_cast<ChessName>(k), *x, BoardType).size() >= 2)
                    kind = static_cast<ChessName>(k);
            if (kind == ChessName::NONE)
                return fail(quoted + ": no two " + who + " pieces of a kind on file " + cs[1]);
        } else {
            return fail(quoted + ": '" + cs[1] + "' is neither a piece nor a file");
        }
        const std::vector<int> ranks = fileRanks(p.cis, side, kind, *x, BoardType);
        // ranks holds at least two entries on both paths, but the prefix may still ask for a place
        // that does not exist, such as 中 among two.
        auto index = prefixIndex(cs[0], static_cast<int>(ranks.size()));
        if (!index)
            return fail(quoted + ": '" + cs[0] + "' does not pick one of " +
                        std::to_string(ranks.size()) + " " + who + " " + ToString(kind));
        origins.push_back({*x, ranks[*index]});
    } else {
        return fail(quoted + ": '" + cs[0] + "' is neither a piece nor 前/中/后");
    }

    // Step 2. The direction and the number, for each piece the text may mean.
    auto dir = directionOf(cs[2]);
    if (!dir) return fail(quoted + ": '" + cs[2] + "' is not 进, 退 or 平");
    auto n = numberOf(cs[3]);
    if (!n) return fail(quoted + ": '" + cs[3] + "' is not a number");
    std::vector<BoardCoordMove> matches;
    for (BoardCoord from : origins) {
        BoardCoord to = destination(kind, side, from, *dir, *n, BoardType);
        // destination may return a square off the board; testing that first spares generating the
        // legal list.
        if (OnBoard(to) && isLegal(p, {from, to}, BoardType)) matches.emplace_back(from, to);
    }

    // Step 3. Exactly one legal move.
    if (matches.empty()) return fail(quoted + " is not a legal move of " + who);
    // Only a text without a prefix can have several origins, so cs[1] is a file here. Two chariots
    // on one file that can both play 平 to the same file end up in this branch.
    if (matches.size() > 1)
        return fail(quoted + " is ambiguous: " + std::to_string(matches.size()) + " " + who + " " +
                    ToString(kind) + " on file " + cs[1] + " can play it; write 前 or 后");
    out = matches[0];
    return std::nullopt;
}

bool IsIccsText(std::string_view text) {
    std::string t;
    // Dashes and spaces are dropped wherever they stand. The cast keeps non-ASCII bytes from
    // reaching tolower as negative values, which it does not allow.
    for (char c : text)
        if (c != '-' && c != ' ')
            t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto file = [](char c) { return c >= 'a' && c <= 'i'; };
    auto rank = [](char c) { return c >= '0' && c <= '9'; };
    return t.size() == 4 && file(t[0]) && rank(t[1]) && file(t[2]) && rank(t[3]);
}

std::optional<NotationError> ParseIccs(const Position& p, std::string_view text, int BoardType,
                                       BoardCoordMove& out) {
    const std::string quoted = "\"" + std::string(text) + "\"";
    if (!IsIccsText(text)) return fail(quoted + " is not ICCS coordinates (e.g. h2e2)");
    // Must normalise exactly as IsIccsText does: its acceptance is what guarantees four characters
    // in t and squares on the board below.
    std::string t;
    for (char c : text)
        if (c != '-' && c != ' ')
            t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto square = [&](char f, char r) {
        const int rank = r - '0';
        return BoardCoord{f - 'a', BoardType == 1 ? rank : maxY - 1 - rank};
    };
    const BoardCoordMove m(square(t[0], t[1]), square(t[2], t[3]));
    const ChessInfo& c = p.cis[m.state_old.x][m.state_old.y];
    // A piece of the other side on the origin square gets this message too.
    if (c.color != p.side)
        return fail(quoted + ": no " + sideName(p.side) + " piece on " + t.substr(0, 2));
    if (!isLegal(p, m, BoardType))
        return fail(quoted + " is not a legal move of " + sideName(p.side));
    out = m;
    return std::nullopt;
}

}  // namespace XQ
