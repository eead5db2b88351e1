#include "table/proof_hint.h"

#include "ai/solver.h"

namespace xq {

namespace {
// A search that has not settled after this many nodes is given up: the hint then falls back on
// the computer's own choice rather than keep the player waiting.
constexpr uint64_t kNodeBudget = 40'000'000;
}  // namespace

std::optional<XQ::BoardCoordMove> LineHint(const TableProof& proof, const GameModel& model) {
    const std::vector<XQ::StepRecord>& played = model.stepRecords();
    if (model.turn() != model.player() || played.size() >= proof.line.size()) return std::nullopt;
    for (size_t i = 0; i < played.size(); ++i)
        if (!(MoveOf(played[i]) == proof.line[i])) return std::nullopt;
    return proof.line[played.size()];
}

ProofHint FindProofHint(const TableProof& proof, const GameModel& model) {
    if (auto m = LineHint(proof, model)) return {ProofHint::Kind::Move, *m};
    if (auto take = model.generalCapture(model.player())) return {ProofHint::Kind::Move, *take};
    XQ::Position p{model.grid(), model.player()};
    if (levels::GameMoves(model.player(), p.cis).empty()) return {ProofHint::Kind::NoMove, {}};
    levels::Solver solver;
    solver.setNodeBudget(kNodeBudget);
    auto m = solver.bestMove(p, proof.bound);
    if (m) return {ProofHint::Kind::Move, *m};
    return {solver.aborted() ? ProofHint::Kind::Unknown : ProofHint::Kind::Lost, {}};
}

std::vector<XQ::BoardCoordMove> SolutionLine(const TableProof& proof, const XQ::ChessGrid& start) {
    if (!proof.line.empty()) return proof.line;
    if (proof.bound <= 0) return {};
    levels::Solver solver;
    return solver.mainLine({start, XQ::Player::RED}, proof.bound);
}

}  // namespace xq
