// 看答案: after a failed or resigned level the table replays the level's proven line from its
// start, a move a second, each named in Chinese notation under the banner, then offers the level
// again (重试). The game stays over; the replay changes only what the board shows.
#include "shell/app_context.h"
#include "table/game_record.h"
#include "table/panel_game.h"
#include "table/proof_hint.h"

namespace xq {

namespace {
constexpr double kAnswerStep = 1.0;  // seconds between the moves of the answer
}  // namespace

void PanelGame::onAnswer() {
    if (answering_ || model_.winner() == model_.player() || proof_.bound <= 0) return;
    answering_ = true;
    for (const char* path : {"answer", "rejoin"})
        if (Node* n = node()->find(path)) n->setActive(false);
    GameModel start = model_;
    while (start.undo()) {
    }
    // A shipped level answers at once; another one is solved on a worker first.
    engine()->workers().run<std::vector<XQ::BoardCoordMove>>(
        node(), [proof = proof_, grid = start.grid()] { return SolutionLine(proof, grid); },
        [this](std::vector<XQ::BoardCoordMove> line) {
            if (!rebuildBoard()) return;
            // The game stays over while the board shows the answer.
            model_.setPhase(GameModel::Phase::Over);
            if (Node* title = node()->find("content/players/bg/title"))
                title->setTextValue(
                    line.empty() ? "此局已无必胜之法"
                                 : "答案：红方" + std::to_string((line.size() + 1) / 2) + "步胜");
            if (Node* record = node()->find("content/players/bg/record")) record->setTextValue("");
            WaitForSeconds(kAnswerStep, [this, line] { playAnswer(line, 0); });
        });
}

void PanelGame::playAnswer(std::vector<XQ::BoardCoordMove> line, size_t next) {
    if (next >= line.size()) {
        answering_ = false;
        if (Node* rejoin = node()->find("rejoin")) {
            rejoin->setSpriteName("res3_cj_r");
            rejoin->setActive(true);
        }
        return;
    }
    const XQ::BoardCoordMove m = line[next];
    if (model_.at(m.state_old).IsEmpty()) {
        logError("the answer's move " + m.ToString() + " finds no piece");
        playAnswer(line, line.size());
        return;
    }
    // A move travels well under a second, so the next one starts a second after this one.
    playOnBoard(m, [this](Chess* mover) {
        mover->Hold(false);
        const XQ::StepRecord& r = model_.stepRecords().back();
        IsCapture(r) ? context().audio.playChi(0) : context().audio.playPut(0);
    });
    if (Node* record = node()->find("content/players/bg/record"))
        record->setTextValue(RecordText(RecordMoves(model_), 4, "  "));
    WaitForSeconds(kAnswerStep, [this, line, next] { playAnswer(line, next + 1); });
}

}  // namespace xq
