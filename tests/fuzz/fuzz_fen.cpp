// The FEN reader on any text, both board orientations and both checks: a position or a
// FenError (the position handed in unchanged), never an exception or a crash; a position it
// accepts writes back to a FEN that reads the same. After a first line that reads as a
// position, the rest is read as a move of it, in Chinese and in ICCS: a move it accepts writes
// back to ICCS that reads as the same move. The side and piece-name readers take the text too.
#include <cstdint>
#include <cstdlib>

#include "rules/fen.h"
#include "rules/notation.h"

namespace {

bool same(const XQ::Position& a, const XQ::Position& b) {
    if (a.side != b.side) return false;
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y) {
            const XQ::ChessInfo &p = a.cis[x][y], &q = b.cis[x][y];
            if (p.name != q.name || (!p.IsEmpty() && p.color != q.color)) return false;
        }
    return true;
}

void moves(const XQ::Position& p, std::string_view text, int boardType) {
    XQ::BoardCoordMove m, again;
    if (!XQ::ParseChinese(p, text, boardType, m)) {
        (void)XQ::ToChinese(p, m, boardType);
        if (XQ::ParseIccs(p, XQ::ToIccs(m, boardType), boardType, again) || !(again == m))
            std::abort();
    }
    if (!XQ::ParseIccs(p, text, boardType, m)) {
        if (XQ::ParseIccs(p, XQ::ToIccs(m, boardType), boardType, again) || !(again == m))
            std::abort();
        (void)XQ::ToChinese(p, m, boardType);
    }
    (void)XQ::IsIccsText(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t newline = text.find('\n');
    std::string_view fen = text.substr(0, newline);
    for (int boardType : {1, 2})
        for (XQ::FenCheck check : {XQ::FenCheck::PIECE_SET, XQ::FenCheck::TEXT_ONLY}) {
            XQ::Position p, untouched;
            p.cis[0][0].name = untouched.cis[0][0].name = XQ::ChessName::MA;
            if (XQ::ParseFen(fen, boardType, p, check)) {
                if (!same(p, untouched)) std::abort();
                continue;
            }
            XQ::Position again;
            if (XQ::ParseFen(XQ::ToFen(p, boardType), boardType, again, check) || !same(p, again))
                std::abort();
            if (check == XQ::FenCheck::PIECE_SET && newline != std::string_view::npos)
                moves(p, text.substr(newline + 1), boardType);
        }
    (void)XQ::ParsePlayer(text);
    (void)XQ::ParseChessName(text);
    return 0;
}
