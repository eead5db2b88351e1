// The FEN reader on any text and both board orientations: a position or a FenError, never an
// exception or a crash; a position it accepts writes back to a FEN that reads the same. The
// side and piece-name readers take the same text.
#include <cstdint>
#include <cstdlib>

#include "rules/fen.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (int boardType : {1, 2}) {
        XQ::Position p;
        if (XQ::ParseFen(text, boardType, p)) continue;
        XQ::Position again;
        if (XQ::ParseFen(XQ::ToFen(p, boardType), boardType, again) || !same(p, again))
            std::abort();
    }
    (void)XQ::ParsePlayer(text);
    (void)XQ::ParseChessName(text);
    return 0;
}
