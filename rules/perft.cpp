#include "rules/perft.h"

#include "rules/check.h"

namespace XQ {

namespace {

constexpr int MAX_DEPTH = 16;

// Walks the tree on one grid with make/unmake, tracking each general's square so the
// self-check test looks outwards from one square instead of scanning the board.
class PerftWalker {
public:
    PerftWalker(const Position& root, int boardType)
        : cis_(root.cis), map_(CreateBoardArray(boardType)), boardType_(boardType) {
        for (int x = 0; x < maxX; ++x)
            for (int y = 0; y < maxY; ++y)
                if (cis_[x][y].name == ChessName::JIANG) {
                    int side = static_cast<int>(cis_[x][y].color);
                    ++generals_[side];
                    general_[side] = {x, y};
                }
    }

    bool legalAfter(Player mover) const {
        int s = static_cast<int>(mover);
        if (generals_[s] != 1) return !Attacks(Counter(mover), map_, cis_, boardType_);
        const ChessInfo& g = cis_[general_[s].x][general_[s].y];
        return !AttacksGeneral(Counter(mover), g, map_, cis_, boardType_);
    }

    uint64_t run(Player side, int depth) {
        if (depth == 0) return 1;
        MoveList& moves = buffers_[depth];
        createMoves(side, boardType_, map_, cis_, moves);
        const int s = static_cast<int>(side);
        const bool tracked = generals_[s] == 1;
        const BoardCoord g = general_[s];
        const bool checked =
            !tracked || AttacksGeneral(Counter(side), cis_[g.x][g.y], map_, cis_, boardType_);
        const Exposure exposure = exposureOf(side, g, checked);
        if (depth == 1) return countLeaves(side, moves, exposure, checked);
        uint64_t n = 0;
        for (const BoardCoordMove& m : moves) {
            const bool safe = !exposure.Touches(m);
            Made made(*this, m);
            if (!safe && !legalMade(side, m, checked)) continue;
            n += run(Counter(side), depth - 1);
        }
        return n;
    }

    // The last ply counts its legal moves in bulk: a safe move is legal without making it.
    uint64_t countLeaves(Player side, const MoveList& moves, const Exposure& exposure,
                         bool checked) {
        uint64_t n = 0;
        for (const BoardCoordMove& m : moves) {
            if (!exposure.Touches(m)) {
                ++n;
                continue;
            }
            Made made(*this, m);
            n += legalMade(side, m, checked);
        }
        return n;
    }

    // Is m, now made, legal? Out of check, a move that leaves the general standing can only open
    // a line or a leg it touched. The tracked general stands on m's target if m moved it.
    bool legalMade(Player side, const BoardCoordMove& m, bool checked) const {
        const BoardCoord g = general_[static_cast<int>(side)];
        if (checked || m.state_new == g) return legalAfter(side);
        return !AttackedAfter(side, cis_[g.x][g.y], m, map_, cis_, boardType_);
    }

    // In check, or with no single general to track, every move is tested.
    Exposure exposureOf(Player side, BoardCoord g, bool checked) const {
        Exposure e;
        if (checked) {
            e.from.set();
            return e;
        }
        return ExposureOf(side, cis_[g.x][g.y], map_, cis_);
    }

    // Make/unmake that also moves the tracked general.
    struct Made {
        Made(PerftWalker& w, const BoardCoordMove& m)
            : w_(w),
              c1_(w.cis_[m.state_old.x][m.state_old.y]),
              c2_(w.cis_[m.state_new.x][m.state_new.y]) {
            if (c1_.name == ChessName::JIANG)
                w_.general_[static_cast<int>(c1_.color)] = m.state_new;
            if (c2_.name == ChessName::JIANG) --w_.generals_[static_cast<int>(c2_.color)];
            MoveTemp(m.state_old, m.state_new, w_.cis_);
        }
        ~Made() {
            MoveBack(c1_, c2_, w_.cis_);
            if (c1_.name == ChessName::JIANG)
                w_.general_[static_cast<int>(c1_.color)] = c1_.coordinate;
            if (c2_.name == ChessName::JIANG) ++w_.generals_[static_cast<int>(c2_.color)];
        }
        PerftWalker& w_;
        ChessInfo c1_, c2_;
    };

    ChessGrid cis_;
    BoardMap map_;
    int boardType_;
    int generals_[3] = {0, 0, 0};
    BoardCoord general_[3];
    MoveList buffers_[MAX_DEPTH + 1];
};

}  // namespace

uint64_t Perft(const Position& root, int depth, int BoardType) {
    if (depth > MAX_DEPTH) depth = MAX_DEPTH;
    PerftWalker w(root, BoardType);
    return w.run(root.side, depth);
}

std::vector<std::pair<BoardCoordMove, uint64_t>> PerftDivide(const Position& root, int depth,
                                                             int BoardType) {
    std::vector<std::pair<BoardCoordMove, uint64_t>> out;
    if (depth < 1) return out;
    if (depth > MAX_DEPTH) depth = MAX_DEPTH;
    PerftWalker w(root, BoardType);
    MoveList moves = createMoves(root.side, BoardType, w.map_, w.cis_);
    for (const BoardCoordMove& m : moves) {
        PerftWalker::Made made(w, m);
        if (!w.legalAfter(root.side)) continue;
        out.emplace_back(m, w.run(Counter(root.side), depth - 1));
    }
    return out;
}

}  // namespace XQ
