/*
 * Wraps AI::GetStep for the computer's reply and the player's hint. MakeReplyRequest takes a
 * snapshot of the model, SearchReply turns it into moves and figures, and ReplyReport formats
 * those; FindHint goes straight from a model to one move.
 */
#include "table/reply_search.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace xq {

namespace {
std::string twoDecimals(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}
}  // namespace

ReplyRequest MakeReplyRequest(const GameModel& model, int level, AI::Sleeper pause) {
    ReplyRequest r;
    r.grid = model.grid();
    r.territory = model.territory();
    r.boardType = model.boardType();
    r.level = level;
    r.ai = model.computer();
    r.man = model.player();
    r.chessSum = model.pieceCount();
    r.steps = static_cast<int>(model.stepRecords().size());
    r.pause = std::move(pause);
    return r;
}

ReplyResult SearchReply(const ReplyRequest& q) {
    auto t0 = std::chrono::steady_clock::now();
    // The search works on this copy, so the request's own grid stays as it was.
    XQ::ChessGrid cis = q.grid;
    ReplyResult r;
    r.moves = AI::GetStep(q.level, q.ai, q.man, q.boardType, q.territory, cis, q.chessSum, q.steps,
                          false, q.pause);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // These figures live in AI, not in the returned moves, so they are copied before another
    // search can replace them.
    r.num = AI::NUM;
    r.ot = AI::OT;
    r.stepSum = AI::StepSum;
    r.chessSum = q.chessSum;
    return r;
}

std::optional<XQ::BoardCoordMove> FindHint(const GameModel& model) {
    if (auto take = model.generalCapture(model.player())) return take;
    XQ::ChessGrid cis = model.grid();
    // The sides are swapped against SearchReply: here the player is the one searched for.
    const XQ::MoveList& moves =
        AI::GetStep(1, model.player(), model.computer(), model.boardType(), model.territory(), cis,
                    model.pieceCount(), static_cast<int>(model.stepRecords().size()), true);
    if (moves.empty()) return std::nullopt;
    return moves.front();
}

std::vector<std::string> ReplyReport(const ReplyResult& r) {
    // A time of zero gives speed 0 instead of a division by zero; 3000 nodes in 1.5 s give 2000.
    long perSecond = r.seconds > 0 ? std::lround(r.num / r.seconds) : 0;
    return {"用时：" + twoDecimals(r.seconds) + " 计算数：" + std::to_string(r.num) + " 超时：" +
                (r.ot ? "True" : "False"),
            "棋子数：" + std::to_string(r.chessSum) + " 每秒计算：" + std::to_string(perSecond),
            "排除情况：" + r.stepSum, "结果数：" + std::to_string(r.moves.size())};
}

}  // namespace xq
