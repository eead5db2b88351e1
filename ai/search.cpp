// The alpha-beta search: Max for the computer's side, Min for the opponent's.
#include "ai/ai.h"
#include "rules/check.h"

int AI::Max(int depth, int alpha, int beta, XQ::Player ai, XQ::Player man, int BoardType,
            const XQ::BoardMap& BoardArray, XQ::ChessGrid& cis) {
    // Step 1.
    if (depth == 2 && OT) return Evaluate(ai, BoardType, cis);
    // Step 2.
    if (depth == 2 && Clock::now() - start_time >= std::chrono::duration<float>(TimeOut)) {
        OT = true;
    } else if (depth <= 0) {
        ++NUM;
        return Evaluate(ai, BoardType, cis);
    }
    // Step 3.
    XQ::MoveList moves = XQ::createMoves(ai, BoardType, BoardArray, cis);
    // Step 4.
    const bool root = depth == AI::depth;
    if (root) {
        StepSum = "起始数：" + std::to_string(moves.size()) + " ";
        XQ::removeSongJiang(ai, cis, BoardArray, BoardType, moves);
        StepSum += "排除后：" + std::to_string(moves.size());
    }
    // Step 5.
    for (const XQ::BoardCoordMove& m : moves) {
        int v;
        {
            XQ::ScopedMove made(cis, m);
            v = Min(depth - 1, alpha, beta, ai, man, BoardType, BoardArray, cis);
        }
        if (v > beta) return beta;
        if (v > alpha) {
            alpha = v;
            if (root) BCM = m;
        }
    }
    // Step 6.
    return alpha;
}

int AI::Min(int depth, int alpha, int beta, XQ::Player ai, XQ::Player man, int BoardType,
            const XQ::BoardMap& BoardArray, XQ::ChessGrid& cis) {
    // Step 1.
    if (depth <= 0) {
        ++NUM;
        return Evaluate(ai, BoardType, cis);
    }
    // Step 2.
    XQ::MoveList moves = XQ::createMoves(man, BoardType, BoardArray, cis);
    for (const XQ::BoardCoordMove& m : moves) {
        int v;
        {
            XQ::ScopedMove made(cis, m);
            v = Max(depth - 1, alpha, beta, ai, man, BoardType, BoardArray, cis);
        }
        if (v < alpha) return alpha;
        if (v < beta) beta = v;
    }
    // Step 3.
    return beta;
}
