// The hint of an endgame, from the level's proof: the first move of a shortest forced win from
// the position on the board. Two stages: the first use picks the piece up, a second use in the
// same position shows its square. When the player's moves have lost the forced win the hint
// says so and costs nothing. A match keeps the computer's hint (table_tools.cpp).
#include "rules/fen.h"
#include "shell/app_context.h"
#include "table/panel_game.h"
#include "table/proof_hint.h"
#include "table/reply_search.h"

namespace xq {

namespace {

constexpr double kHintPause = 0.2;  // after the search, before it is shown

std::string positionKey(const GameModel& m) {
    return XQ::ToFen({m.grid(), m.turn()}, m.boardType()) + "/" +
           std::to_string(m.stepRecords().size());
}

}  // namespace

void PanelGame::onProofHint() {
    model_.setPhase(GameModel::Phase::Hinting);
    engine()->workers().run<ProofHint>(
        node(),
        [proof = proof_, snapshot = model_] {
            ProofHint h = FindProofHint(proof, snapshot);
            // A search that gave up leaves the computer's choice, as in a match.
            if (h.kind == ProofHint::Kind::Unknown)
                if (auto m = FindHint(snapshot)) h = {ProofHint::Kind::Move, *m};
            return h;
        },
        [this](ProofHint h) {
            WaitForSeconds(kHintPause, [this, h] {
                model_.setPhase(GameModel::Phase::PlayerToMove);
                switch (h.kind) {
                    case ProofHint::Kind::Move:
                        break;
                    case ProofHint::Kind::NoMove:
                        useTool(ConstantValue::GAME_HINT, [this] {
                            model_.finish(model_.computer());
                            onDefeat("黑方胜");
                        });
                        return;
                    default:
                        // Nothing to show, nothing spent.
                        hintShown_.clear();
                        context().instance.App().OpenToast("已无必胜，建议重来");
                        return;
                }
                const std::string at = positionKey(model_);
                const bool second = hintShown_ == at;
                useTool(ConstantValue::GAME_HINT, [this, h, at, second] {
                    if (isPlaying() || isDone() || positionKey(model_) != at) return;
                    hintShown_ = at;
                    Chess* c = chessAt(h.move.state_old.x, h.move.state_old.y);
                    if (!c || c->isBlank()) return;
                    clearSelection();
                    select(h.move.state_old);
                    if (!second) return;
                    model_.setPhase(GameModel::Phase::Hinting);
                    showHint(h.move);
                });
            });
        });
}

}  // namespace xq
