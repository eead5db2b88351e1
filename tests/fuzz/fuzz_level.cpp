// The level file reader on any text: a position or a LevelError, never an exception or a
// crash; a level it accepts writes back to a text that reads as the same position.
#include <cstdint>
#include <cstdlib>

#include "rules/level.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    XQ::Position p;
    std::vector<XQ::BoardCoord> order;
    if (XQ::ParseLevel(text, p, &order)) return 0;
    XQ::Position again;
    std::vector<XQ::BoardCoord> againOrder;
    if (XQ::ParseLevel(XQ::WriteLevel(p), again, &againOrder)) std::abort();
    if (order.size() != againOrder.size()) std::abort();
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y) {
            const XQ::ChessInfo &a = p.cis[x][y], &b = again.cis[x][y];
            if (a.name != b.name || (!a.IsEmpty() && a.color != b.color)) std::abort();
        }
    return 0;
}
