// The alpha-beta search: Max for the computer's side, Min for the opponent's.
//
// The tree is walked on the caller's grid with make/unmake. The evaluation is kept up to date
// move by move from a table of signed square values built once per search, so a leaf costs one
// addition instead of a board scan; the sums are the same as Evaluate's. Each ply reuses its
// own move buffer, so a node allocates nothing once the buffers have grown.
#include <vector>

#include "ai/ai.h"
#include "rules/check.h"

namespace {

// What the running search needs at every node. Process-wide like the rest of AI's state.
struct Search {
    XQ::Player ai, man;
    int BoardType;
    const XQ::BoardMap* BoardArray;
    XQ::ChessGrid* cis;
    // Value of a piece [color][kind] on [x][y] in Evaluate's sum for ai; 0 for empty squares.
    int value[3][8][XQ::maxX][XQ::maxY];
    // Move list of the node with `depth` plies left.
    std::vector<XQ::MoveList> buffers;
};

Search search;

void prepare(XQ::Player ai, XQ::Player man, int BoardType, const XQ::BoardMap& BoardArray,
             XQ::ChessGrid& cis, int depth) {
    search.ai = ai;
    search.man = man;
    search.BoardType = BoardType;
    search.BoardArray = &BoardArray;
    search.cis = &cis;
    for (int color = 0; color < 3; ++color)
        for (int kind = 0; kind < 8; ++kind) {
            const auto player = static_cast<XQ::Player>(color);
            const AI::Table* t =
                player == XQ::Player::NONE
                    ? nullptr
                    : AI::GetValue(player, BoardType, static_cast<XQ::ChessName>(kind));
            for (int x = 0; x < XQ::maxX; ++x)
                for (int y = 0; y < XQ::maxY; ++y) {
                    const int v = t ? (*t)[XQ::maxX - y][x] : 0;
                    search.value[color][kind][x][y] = player == ai ? v : -v;
                }
        }
    if (static_cast<int>(search.buffers.size()) <= depth) search.buffers.resize(depth + 1);
}

int valueOf(const XQ::ChessInfo& c, int x, int y) {
    return search.value[static_cast<int>(c.color)][static_cast<int>(c.name)][x][y];
}

// Change of the evaluation when m is made: the mover changes square, the target is taken.
int delta(const XQ::BoardCoordMove& m) {
    const XQ::ChessGrid& cis = *search.cis;
    const auto [ox, oy] = m.state_old;
    const auto [nx, ny] = m.state_new;
    const XQ::ChessInfo& mover = cis[ox][oy];
    return valueOf(mover, nx, ny) - valueOf(mover, ox, oy) - valueOf(cis[nx][ny], nx, ny);
}

int minNode(int depth, int alpha, int beta, int score);

int maxNode(int depth, int alpha, int beta, int score) {
    // Step 1. Out of time: a node two plies above the leaves answers its running score
    if (depth == 2 && AI::OT) return score;
    // Step 2. Time check at two plies from the leaves, and the leaf count at the horizon
    if (depth == 2 &&
        AI::Clock::now() - AI::start_time >= std::chrono::duration<float>(AI::TimeOut)) {
        AI::OT = true;
    } else if (depth <= 0) {
        ++AI::NUM;
        return score;
    }
    // Step 3. Generate the moves of the side to play
    XQ::MoveList& moves = search.buffers[depth];
    XQ::createMoves(search.ai, search.BoardType, *search.BoardArray, *search.cis, moves);
    // Step 4. At the root, drop the moves that leave the general in check
    const bool root = depth == AI::depth;
    if (root) {
        AI::StepSum = "起始数：" + std::to_string(moves.size()) + " ";
        XQ::removeSongJiang(search.ai, *search.cis, *search.BoardArray, search.BoardType, moves);
        AI::StepSum += "排除后：" + std::to_string(moves.size());
    }
    // Step 5. Search each move; a reply with no plies left is a leaf and needs no make/unmake
    for (const XQ::BoardCoordMove& m : moves) {
        int v;
        if (depth - 1 <= 0) {
            ++AI::NUM;
            v = score + delta(m);
        } else {
            const int child = score + delta(m);
            XQ::ScopedMove made(*search.cis, m);
            v = minNode(depth - 1, alpha, beta, child);
        }
        if (v > beta) return beta;
        if (v > alpha) {
            alpha = v;
            if (root) AI::BCM = m;
        }
    }
    // Step 6. The highest value found, alpha when no move beat it
    return alpha;
}

int minNode(int depth, int alpha, int beta, int score) {
    // Step 1. Horizon
    if (depth <= 0) {
        ++AI::NUM;
        return score;
    }
    // Step 2. Search each reply; a Max child with no plies left is a leaf, as in maxNode
    XQ::MoveList& moves = search.buffers[depth];
    XQ::createMoves(search.man, search.BoardType, *search.BoardArray, *search.cis, moves);
    for (const XQ::BoardCoordMove& m : moves) {
        int v;
        if (depth - 1 <= 0) {
            ++AI::NUM;
            v = score + delta(m);
        } else {
            const int child = score + delta(m);
            XQ::ScopedMove made(*search.cis, m);
            v = maxNode(depth - 1, alpha, beta, child);
        }
        if (v < alpha) return alpha;
        if (v < beta) beta = v;
    }
    // Step 3. The lowest value found, beta when no reply beat it
    return beta;
}

}  // namespace

int AI::Max(int depth, int alpha, int beta, XQ::Player ai, XQ::Player man, int BoardType,
            const XQ::BoardMap& BoardArray, XQ::ChessGrid& cis) {
    prepare(ai, man, BoardType, BoardArray, cis, depth);
    return maxNode(depth, alpha, beta, Evaluate(ai, BoardType, cis));
}

int AI::Min(int depth, int alpha, int beta, XQ::Player ai, XQ::Player man, int BoardType,
            const XQ::BoardMap& BoardArray, XQ::ChessGrid& cis) {
    prepare(ai, man, BoardType, BoardArray, cis, depth);
    return minNode(depth, alpha, beta, Evaluate(ai, BoardType, cis));
}
