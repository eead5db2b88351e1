// The move list at the table: a tap on the record (着法 and the count of moves, between the
// banners) opens it (PanelMoves); a tap on a move
// shows the position after it, view only: the moves after it are taken back on the board and
// played again when the player taps once more. The game itself does not change.
#include "shell/app_context.h"
#include "table/game_record.h"
#include "table/panel_game.h"
#include "table/panel_moves.h"

namespace xq {

void PanelGame::showLastMove() {
    Node* label = node()->find("content/players/moves/label");
    if (!label) return;
    size_t n = model_.stepRecords().size();
    label->setTextValue(n == 0 ? "着法" : "着法 " + std::to_string(n));
}

void PanelGame::onButtonRecord(Node*) {
    if (isPlaying() || isDone() || !viewing_.empty()) return;
    context().audio.playButton(0);
    if (model_.stepRecords().empty()) {
        context().instance.App().OpenToast("还没有走棋");
        return;
    }
    if (!engine()->templates().exists(PanelMovesInstantiate)) return;
    auto* p = openPanel<PanelMoves>(PanelMovesInstantiate);
    if (!p) return;
    p->moves = RecordMoves(model_);
    NodeRef self = node();
    p->SetAgent([this, self](PANEL_AGENT, const Payload& v) {
        if (!self) return;
        if (const int* i = std::any_cast<int>(&v)) showPosition(static_cast<size_t>(*i) + 1);
    });
}

void PanelGame::showPosition(size_t played) {
    if (isPlaying() || isDone() || played >= model_.stepRecords().size()) return;
    clearSelection();
    clearCanDead();
    // Taps wait while the board goes back; the moves taken back are kept to be played again.
    model_.setPhase(GameModel::Phase::Moving);
    takeBackTo(played);
}

void PanelGame::takeBackTo(size_t played) {
    if (model_.stepRecords().size() > played) {
        viewing_.insert(viewing_.begin(), MoveOf(model_.stepRecords().back()));
        std::optional<XQ::StepRecord> r = model_.undo();
        view_.back(*r, [this, played] { takeBackTo(played); });
        return;
    }
    clearStepPic(XQ::Player::RED);
    clearStepPic(XQ::Player::BLACK);
    if (!model_.stepRecords().empty()) {
        const XQ::StepRecord& r = model_.stepRecords().back();
        onCreateStepPic(r.activer.state_old, r.activer.state_new, r.activer.color);
    }
    showLastMove();
    if (Node* v = node()->find("viewing")) {
        v->setActive(true);
        if (Node* label = v->find("label"))
            label->setTextValue("第" + std::to_string(played) + "步后的局面，轻触回到当前");
    }
}

void PanelGame::onButtonPresent(Node*) {
    if (viewing_.empty() || !node()->find("viewing")->activeSelf()) return;
    node()->find("viewing")->setActive(false);
    playViewedAgain();
}

void PanelGame::playViewedAgain() {
    if (viewing_.empty()) {
        showLastMove();
        onShowCanDead();
        model_.setPhase(GameModel::Phase::PlayerToMove);
        onSwitchPlayer();
        return;
    }
    XQ::BoardCoordMove m = viewing_.front();
    viewing_.erase(viewing_.begin());
    playOnBoard(m, [this](Chess* mover) {
        mover->Hold(false);
        playViewedAgain();
    });
}

}  // namespace xq
