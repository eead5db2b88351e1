#include "table/panel_editor_steps.h"

#include "rules/fen.h"
#include "rules/steps.h"
#include "shell/app_context.h"
#include "table/game_record.h"

namespace xq {

using XQ::Player;

namespace {

void destroyChildren(Node* n) {
    if (!n) return;
    for (size_t i = n->childCount(); i-- > 0;) n->child(i)->destroy();
}

}  // namespace

void PanelEditor_steps::configure(const Props& props) {
    PanelBase::configure(props);
    configureBoard(props);
    if (Node* b = props.getNode("BoardObject")) BoardObject = b;
    ChessInstantiate = props.getString("ChessInstantiate", ChessInstantiate);
    BlankInstantiate = props.getString("BlankInstantiate", BlankInstantiate);
    StepInstantiate = props.getString("StepInstantiate", StepInstantiate);
    BoardType = props.getInt("BoardType", BoardType);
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

void PanelEditor_steps::onKeyCodeBack() {
    // A 棋谱 record goes back to home, where the records are; the record is forgotten.
    Exchange& x = context().exchange;
    x.ReplayTitle.clear();
    x.ReplayStart.clear();
    x.ReplaySteps.clear();
    engine()->loadScene(SCENE_NAME::HOME);
}

void PanelEditor_steps::onStart(bool isAnimationDone) {
    if (!isAnimationDone || !BoardObject) return;
    // Step 1. The territory map of the orientation.
    model_ = GameModel(BoardType);
    BoardArray = model_.territory();
    // Step 2. The start: a 棋谱 record's, or the standard opening laid out as the table lays it
    // out.
    Exchange& x = context().exchange;
    std::vector<XQ::BoardCoord> order;
    XQ::Position start;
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
    for (XQ::BoardCoord c : order) place(ChessInstantiate, model_.at(c));
    // Step 3. Blanks on the empty squares.
    for (const auto& file : model_.grid())
        for (const XQ::ChessInfo& c : file)
            if (c.IsEmpty()) place(BlankInstantiate, c);
    // Step 4. The record.
    if (!x.ReplayStart.empty())
        steps = XQ::SplitSteps(x.ReplaySteps);
    else if (auto text = engine()->resources().text("steps"))
        steps = XQ::SplitSteps(*text);
    showInfo();
}

void PanelEditor_steps::place(const std::string& templateName, const XQ::ChessInfo& info) {
    Node* n = engine()->templates().instantiate(templateName, BoardObject.get());
    Chess* c = n->getBehaviour<Chess>();
    c->Init(info);
    setPos(c, nullptr, false, false);
}

Chess* PanelEditor_steps::chessAt(int x, int y) const {
    Node* n = ChessArray[x][y].get();
    return n ? n->getBehaviour<Chess>() : nullptr;
}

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
    Chess* current = chessAt(m.state_old.x, m.state_old.y);
    Chess* target = chessAt(m.state_new.x, m.state_new.y);
    if (!current || !target || current->isBlank()) {
        std::string from = std::to_string(m.state_old.x) + "," + std::to_string(m.state_old.y);
        context().instance.App().OpenToast(at + "有误: no piece on " + from);
        logWarning("steps: step " + std::to_string(currentStep + 1) + ": no piece on " + from);
        return;
    }
    ++currentStep;
    moveStep(current, target, false);
}

bool PanelEditor_steps::moveStep(Chess* current, Chess* target, bool) {
    XQ::BoardCoordMove m{current->info.coordinate, target->info.coordinate};
    moves_.push_back(MoveText(model_.grid(), m, BoardType));
    model_.make(m);
    clearSteps();
    markStep(m, current->info.color);
    Played p{current->node(), target->node(), NodeRef()};
    if (target->isBlank()) {
        // The mover and the blank trade squares.
        current->info.coordinate = m.state_new;
        target->info.coordinate = m.state_old;
    } else {
        // The taken piece is hidden; a new blank fills the origin.
        place(BlankInstantiate, XQ::EmptyChess(m.state_old));
        p.blank = ChessArray[m.state_old.x][m.state_old.y];
        current->info.coordinate = m.state_new;
        target->info.state = 0;
    }
    played_.push_back(p);
    setPos(target, nullptr, false, false);
    setPos(
        current, [](Chess* mover) { mover->Hold(false); }, true, false);
    showInfo();
    return true;
}

void PanelEditor_steps::onButtonBack(Node*) {
    if (played_.empty()) return;
    Played p = played_.back();
    played_.pop_back();
    moves_.pop_back();
    std::optional<XQ::StepRecord> r = model_.undo();
    --currentStep;
    Chess* mover = p.mover ? p.mover->getBehaviour<Chess>() : nullptr;
    Chess* target = p.target ? p.target->getBehaviour<Chess>() : nullptr;
    if (!r || !mover || !target) return;
    XQ::BoardCoordMove m = MoveOf(*r);
    if (Node* blank = p.blank.get()) {
        // The taken piece comes back; the blank the capture left goes.
        blank->destroy();
        target->info.state = 1;
        target->node()->setActive(true);
    }
    target->info.coordinate = m.state_new;
    mover->info.coordinate = m.state_old;
    setPos(target, nullptr, false, false);
    setPos(mover, nullptr, true, true);
    clearSteps();
    if (!model_.stepRecords().empty()) {
        const XQ::StepRecord& last = model_.stepRecords().back();
        markStep(MoveOf(last), last.activer.color);
    }
    showInfo();
}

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

void PanelEditor_steps::setPos(Chess* chess, std::function<void(Chess*)> action, bool isAnim,
                               bool isRollBack) {
    Node* n = chess->node();
    const XQ::ChessInfo& info = chess->info;
    int x = info.coordinate.x, y = info.coordinate.y;
    ChessArray[x][y] = n;
    n->setName(std::to_string(x) + " " + std::to_string(y));
    if (info.state != 1) {
        n->setActive(false);
        return;
    }
    n->setParent(BoardObject.get());
    n->setScale({kPieceScale, kPieceScale, 1});
    chess->Travel(squarePosition(info.coordinate), isAnim, isRollBack, std::move(action));
}

void PanelEditor_steps::showInfo() {
    Node* info = node()->find("content/info");
    if (!info) return;
    std::string text = std::to_string(currentStep) + " / " + std::to_string(steps.size());
    if (!moves_.empty()) text += "  " + moves_.back();
    info->setTextValue(text);
}

}  // namespace xq
