/*
 * Plays a recorded game back and forth on a board without a player or search. onStart sets the
 * model to the starting position, builds the view from it and splits the record into steps. Each
 * step forward is parsed and checked, then changes the model first and the view after it, and
 * stepping back undoes both in the same order. currentStep, moves_ and the model's own record list
 * must stay equal in length, since they describe the same replayed moves.
 */
#include "table/panel_editor_steps.h"

#include "rules/fen.h"
#include "rules/steps.h"
#include "shell/app_context.h"
#include "table/game_record.h"

namespace xq {

using XQ::Player;

namespace {

// Goes from the last child to the first, so the indices still to be visited stay valid if a child
// leaves the list when destroyed. A null node is accepted because callers pass the result of find
// directly.
void destroyChildren(Node* n) {
    if (!n) return;
    for (size_t i = n->childCount(); i-- > 0;) n->child(i)->destroy();
}

}  // namespace

void PanelEditor_steps::configure(const Props& props) {
    PanelBase::configure(props);
    configureBoard(props);
    if (Node* b = props.getNode("BoardObject")) BoardObject = b;
    view_.ChessInstantiate = props.getString("ChessInstantiate", view_.ChessInstantiate);
    view_.BlankInstantiate = props.getString("BlankInstantiate", view_.BlankInstantiate);
    StepInstantiate = props.getString("StepInstantiate", StepInstantiate);
    BoardType = props.getInt("BoardType", BoardType);
    // Set after configureBoard, so the view receives the board measures read from the properties.
    view_.geometry = *this;
    view_.BoardObject = BoardObject;
}

void PanelEditor_steps::handlers(HandlerTable& t) {
    t.on("onButtonStep", this, &PanelEditor_steps::onButtonStep);
    t.on("onButtonBack", this, &PanelEditor_steps::onButtonBack);
    t.on("onButtonQuit", this, &PanelEditor_steps::onButtonQuit);
}

void PanelEditor_steps::onButtonQuit(Node*) {
    context().audio.playButton(0);
    onKeyCodeBack();
}

// Clearing ReplayStart matters beyond tidiness: onStart chooses by it, and a leftover value would
// replay the old record the next time this scene opens.
void PanelEditor_steps::onKeyCodeBack() {
    // A 棋谱 record goes back to home, where the records are; the record is forgotten.
    Exchange& x = context().exchange;
    x.ReplayTitle.clear();
    x.ReplayStart.clear();
    x.ReplaySteps.clear();
    engine()->loadScene(context().sceneNames.HOME);
}

void PanelEditor_steps::onStart(bool isAnimationDone) {
    if (!isAnimationDone || !BoardObject) return;
    // Step 1. The territory map of the orientation.
    model_ = GameModel(BoardType);
    BoardArray = model_.territory();
    // Step 2. The start, a 棋谱 record's or the standard opening, with blanks on the empty
    // squares, laid out as the table lays it out.
    Exchange& x = context().exchange;
    std::vector<XQ::BoardCoord> order;
    XQ::Position start;
    // ParseFen returns an error or nothing, so the negation means success. A start that cannot be
    // read falls to the standard opening below.
    if (!x.ReplayStart.empty() &&
        !XQ::ParseFen(x.ReplayStart, BoardType, start, XQ::FenCheck::TEXT_ONLY)) {
        model_.reset(start.cis);
        for (int fx = 0; fx < XQ::maxX; ++fx)
            for (int fy = 0; fy < XQ::maxY; ++fy)
                if (!start.cis[fx][fy].IsEmpty()) order.push_back({fx, fy});
        if (Node* title = node()->find("content/title")) title->setTextValue(x.ReplayTitle);
    } else {
        model_.reset(model_.opening(&order));
    }
    // The view is built from the model, so the reset above has to come first; order lists the
    // pieces' squares.
    view_.build(model_, order);
    // Step 3. The record.
    if (!x.ReplayStart.empty())
        steps = XQ::SplitSteps(x.ReplaySteps);
    else if (auto text = engine()->resources().text("steps"))
        steps = XQ::SplitSteps(*text);
    showInfo();
}

// currentStep advances only after the step has parsed and its start square holds a piece. A bad
// step therefore stays the next one, and pressing again reports it again. Messages count from 1,
// so index 0 is shown as step 1.
void PanelEditor_steps::onButtonStep(Node*) {
    if (currentStep >= static_cast<int>(steps.size())) return;
    Player colour;
    XQ::BoardCoordMove m;
    std::string at = "第" + std::to_string(currentStep + 1) + "步";
    if (auto err = XQ::ParseStep(steps[currentStep], colour, m)) {
        context().instance.App().OpenToast(at + "有误: " + err->message);
        logWarning("steps: step " + std::to_string(currentStep + 1) + ": " + err->message);
        return;
    }
    // The board tests come first and short-circuit, so the model is not asked for a square outside
    // its grid.
    if (!XQ::OnBoard(m.state_old) || !XQ::OnBoard(m.state_new) ||
        model_.at(m.state_old).IsEmpty()) {
        std::string from = std::to_string(m.state_old.x) + "," + std::to_string(m.state_old.y);
        context().instance.App().OpenToast(at + "有误: no piece on " + from);
        logWarning("steps: step " + std::to_string(currentStep + 1) + ": no piece on " + from);
        return;
    }
    ++currentStep;
    moveStep(m);
}

bool PanelEditor_steps::moveStep(const XQ::BoardCoordMove& m) {
    // The notation and the colour below are read before make, because they depend on the mover
    // still standing on its old square.
    moves_.push_back(MoveText(model_.grid(), m, BoardType));
    Player colour = model_.at(m.state_old).color;
    const XQ::StepRecord& r = model_.make(m);
    clearSteps();
    markStep(m, colour);
    // A taken piece is hidden where it stood.
    view_.forward(r, [](Chess* mover) { mover->Hold(false); });
    showInfo();
    return true;
}

// undo returns nothing when no move is left, which keeps moves_ from being popped while empty.
// After three steps, going back leaves currentStep at 2 and the second move marked.
void PanelEditor_steps::onButtonBack(Node*) {
    std::optional<XQ::StepRecord> r = model_.undo();
    if (!r) return;
    moves_.pop_back();
    --currentStep;
    view_.back(*r, nullptr);
    clearSteps();
    if (!model_.stepRecords().empty()) {
        const XQ::StepRecord& last = model_.stepRecords().back();
        markStep(MoveOf(last), last.activer.color);
    }
    showInfo();
}

// Both colours are cleared, so only the move marked next remains visible.
void PanelEditor_steps::clearSteps() {
    for (Player colour : {Player::RED, Player::BLACK})
        destroyChildren(BoardObject->find("hint/steps_" + XQ::LowerName(colour)));
}

void PanelEditor_steps::markStep(const XQ::BoardCoordMove& m, Player colour) {
    Node* markers = BoardObject->find("hint/steps_" + XQ::LowerName(colour));
    if (!markers) return;
    for (XQ::BoardCoord at : {m.state_old, m.state_new}) {
        Node* marker = engine()->templates().instantiate(StepInstantiate, markers);
        marker->setPosition(squarePosition(at));
        marker->setScale({1, 1, 1});
    }
}

// Shows the count of replayed steps, the total and the latest move, for example "3 / 40" followed
// by the third move. At the start the move is left out.
void PanelEditor_steps::showInfo() {
    Node* info = node()->find("content/info");
    if (!info) return;
    std::string text = std::to_string(currentStep) + " / " + std::to_string(steps.size());
    if (!moves_.empty()) text += "  " + moves_.back();
    info->setTextValue(text);
}

}  // namespace xq
