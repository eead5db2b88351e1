// The table's set-up and turn flow; the game itself is the model. Board feedback lives in
// board_feedback.cpp.
#include "table/panel_game.h"

#include <random>
#include <tuple>

#include "shell/app_context.h"
#include "shell/layout.h"
#include "table/banners.h"
#include "table/level_source.h"
#include "table/panel_animation.h"
#include "table/reply_search.h"

namespace xq {

using XQ::Player;

namespace {

constexpr double kReplyPause = 0.2;    // after the search, before the reply is played
constexpr double kGeneralPause = 0.5;  // before black takes red's general

}  // namespace

void PanelGame::configure(const Props& props) {
    PanelBase::configure(props);
    configureBoard(props);
    if (Node* b = props.getNode("BoardObject")) BoardObject = b;
    for (auto [key, field] : {std::pair{"ChessInstantiate", &ChessInstantiate},
                              {"BlankInstantiate", &BlankInstantiate},
                              {"DotInstantiate", &DotInstantiate},
                              {"StepInstantiate", &StepInstantiate},
                              {"NumInstantiate", &NumInstantiate},
                              {"PanelAnimationInstantiate", &PanelAnimationInstantiate},
                              {"PanelInfoInstantiate", &PanelInfoInstantiate},
                              {"PanelSpinInstantiate", &PanelSpinInstantiate},
                              {"PanelBackInstantiate", &PanelBackInstantiate}})
        *field = props.getString(key, *field);
}

void PanelGame::handlers(HandlerTable& t) {
    t.on("onButtonDown", this, &PanelGame::onButtonDown);
    t.on("onButtonInfo", this, &PanelGame::onButtonInfo);
    t.on("onButtonPan", this, &PanelGame::onButtonPan);
}

Node* PanelGame::content() const {
    return Content ? Content.get() : node()->find("content");
}

bool PanelGame::init(std::string* why) {
    // Everything is read and checked before the first piece is built, so a bad file leaves an
    // empty table rather than half a position. Pieces are built in the order they are listed,
    // then the blanks of the empty squares.
    std::vector<XQ::BoardCoord> order;
    XQ::ChessGrid grid = model_.opening(&order);
    if (context().exchange.CanJuNum > 0) {
        std::string name = LevelResourceName(context().exchange.CanJuNum, options->IsEditor);
        if (auto err = ReadLevel(engine()->resources(), name, grid, order)) {
            if (why) *why = *err;
            return false;
        }
    }
    model_.reset(grid);
    for (XQ::BoardCoord c : order) fillBoard(model_.at(c));
    for (const auto& file : model_.grid())
        for (const XQ::ChessInfo& c : file)
            if (c.IsEmpty()) fillBoardBlank(c);
    isPlaying = false;
    return true;
}

void PanelGame::fillBoard(const XQ::ChessInfo& info) {
    place(ChessInstantiate, info);
}

void PanelGame::fillBoardBlank(const XQ::ChessInfo& info) {
    place(BlankInstantiate, info);
}

void PanelGame::place(const std::string& templateName, const XQ::ChessInfo& info) {
    Node* n = engine()->templates().instantiate(templateName, BoardObject.get());
    Chess* c = n->getBehaviour<Chess>();
    c->Init(info);
    setPos(c, nullptr, false, false);
    n->setTapHandler([this](Node* item) { onClickChess(item); });
}

void PanelGame::setPos(Chess* chess, std::function<void(Chess*)> action, bool isAnim,
                       bool isRollBack) {
    Node* n = chess->node();
    const XQ::ChessInfo& info = chess->info;
    int x = info.coordinate.x, y = info.coordinate.y;
    ChessArray[x][y] = n;
    n->setName(std::to_string(x) + " " + std::to_string(y));
    // A captured piece goes to its colour's tray.
    if (info.state != 1) {
        Node* tray = node()->find("content/dead/" + XQ::LowerName(info.color));
        if (tray) n->setParent(tray);
        refleshDead(info.color);
        return;
    }
    n->setParent(BoardObject.get());
    n->setScale({kPieceScale, kPieceScale, 1});
    chess->Travel(squarePosition(info.coordinate), isAnim, isRollBack, std::move(action));
}

Chess* PanelGame::chessAt(int x, int y) const {
    Node* n = ChessArray[x][y].get();
    return n ? n->getBehaviour<Chess>() : nullptr;
}

void PanelGame::onStart(bool isAnimationDone) {
    if (!isAnimationDone) return;
    if (Node* bg = node()->find("bg"))
        bg->setScale({1, UIadaptation::getOnly(engine()->screen()), 1});
    SetSafeArea(content());
    SetSafeArea(node()->find("quit"));
    SetSafeArea(node()->find("buttonPan"));
    replies_.seed(options->replySeed.value_or(std::random_device{}()));
    ShowBanners(node(), context().exchange);
    AI::Init();
    std::string why;
    if (!init(&why)) {
        logError("the table cannot start: " + why);
        isDone = true;
        context().instance.App().OpenToast("关卡数据损坏");
        leaveTable();
        return;
    }
    onShowPlayer();
    onShowTools();
    user().SaveGameType(context().exchange.CanJuNum);
    if (context().exchange.CanJuNum <= 0) openReady();
    MakeRoomForAds(*engine(), node(), context().ads());
}

void PanelGame::onShowPlayer() {
    ShowPlayerBanner(node(), user().entity.user);
}

// The ready screen charges the stake and presents the opponent; its two avatar icons then
// fly to the banners.
void PanelGame::openReady() {
    if (!engine()->templates().exists(PanelReadyInstantiate)) return;
    auto* p = openPanel<PanelBase>(PanelReadyInstantiate);
    if (!p) return;
    NodeRef self = node();
    p->SetAgent([this, self](PANEL_AGENT, const Payload& v) {
        if (!self) return;
        Node* black = node()->find("content/players/black");
        Node* red = node()->find("content/players/red");
        if (const auto* o = std::any_cast<UserEntity>(&v); o && black) {
            black->setSpriteName("head" + o->user.headimgurl);
            if (Node* t = black->find("title"))
                t->setSpriteName("rank" + std::to_string(o->user.rank));
            if (Node* n = black->find("name")) n->setTextValue(o->user.nickname);
        }
        Node* root = engine()->root();
        for (auto [icon, banner, last] :
             {std::tuple{"blackmove", black, false}, {"redmove", red, true}}) {
            Node* n = root->find(icon);
            if (!n || !banner) {
                if (banner) banner->setActive(true);
                continue;
            }
            NodeRef b = banner, ic = n;
            bool toast = last;
            tween::worldMoveTo(n, banner->worldPosition(), 0.5)
                .setEase(Ease::OutSine)
                .onComplete([this, self, b, ic, toast] {
                    if (b) b->setActive(true);
                    if (ic) ic->destroy();
                    if (self && toast) context().instance.App().OpenToast("我方执红子，我方先行");
                });
        }
    });
}

void PanelGame::leaveTable() {
    // The level map and the rooms may not be registered yet; home always is in the game.
    Engine* e = engine();
    for (const char* scene : {context().exchange.CanJuNum > 0 ? "select3" : "select", "home"})
        if (e->scenes().find(scene)) {
            e->loadScene(scene);
            return;
        }
    logWarning("the table has no screen to return to");
}

void PanelGame::onKeyCodeBack() {
    // During a game the back key offers resignation; after the end it leaves like "quit".
    if (!isDone) {
        onButtonBack();
        return;
    }
    context().audio.playButton(0);
    onQuit();
}

void PanelGame::select(Chess* t) {
    current_chess = t->node();
    t->Hold(true);
    clearCanMoveDot();
    onShowCanMoveDot(t);
}

void PanelGame::clearSelection() {
    if (Node* n = current_chess.get())
        if (Chess* c = n->getBehaviour<Chess>()) c->Hold(false);
    current_chess = NodeRef();
    clearCanMoveDot();
}

void PanelGame::onClickChess(Node* item) {
    if (isDone || isPlaying) return;
    Chess* T = item ? item->getBehaviour<Chess>() : nullptr;
    if (!T || T->info.state == 0) return;
    auto& audio = context().audio;
    Chess* C = current_chess ? current_chess->getBehaviour<Chess>() : nullptr;
    // Nothing selected: the player's own piece is picked up.
    if (!C) {
        if (T->isBlank()) return;
        bool own = T->info.color == model_.player();
        own ? audio.playSelect(0) : audio.playError(0);
        if (own) select(T);
        return;
    }
    // A blank or an enemy piece: the selected piece is to go there.
    if (T->info.color != C->info.color) {
        switch (model_.check({C->info.coordinate, T->info.coordinate})) {
            case GameModel::Refusal::None:
                moveStep(C, T, false);
                current_chess = NodeRef();
                clearCanMoveDot();
                return;
            case GameModel::Refusal::ExposesGeneral:
                audio.playDanger(0);
                C->Shake(board_x, board_y, board_space);
                context().instance.App().OpenToast("不能送将");
                return;
            default:
                audio.playError(0);
                C->Shake(board_x, board_y, board_space);
                return;
        }
    }
    // Another own piece changes the selection; the selected one puts it down.
    audio.playSelect(0);
    C->Hold(false);
    if (T == C) {
        current_chess = NodeRef();
        clearCanMoveDot();
        return;
    }
    select(T);
}

bool PanelGame::moveStep(Chess* current, Chess* target, bool isAI) {
    isPlaying = true;
    clearStepPic(Player::RED);
    clearStepPic(Player::BLACK);
    onCreateStepPic(current, target, current->info.color);
    XQ::BoardCoord from = current->info.coordinate, to = target->info.coordinate;
    if (!IsCapture(model_.make({from, to}))) {
        // The blank of the target square takes the mover's place.
        current->info.coordinate = to;
        target->info.coordinate = from;
    } else {
        // The taken piece leaves for its tray; a new blank fills the origin.
        fillBoardBlank(XQ::EmptyChess(from));
        current->info.coordinate = to;
        target->info.state = 0;
    }
    setPos(target, nullptr, false, false);
    setPos(
        current, [this, isAI](Chess* mover) { arrive(mover, isAI); }, true, false);
    clearCanDead();
    onShowCanDead();
    return true;
}

void PanelGame::arrive(Chess* mover, bool isAI) {
    // Nothing moves while a piece travels: the last move of the model is this one.
    const XQ::StepRecord& step = model_.stepRecords().back();
    auto& audio = context().audio;
    if (IsCapture(step))
        audio.playChi(0);
    else
        audio.playPut(0);
    mover->Hold(false);
    if (TookGeneral(step)) {
        moverWins(isAI);
        return;
    }
    // The model says whether the game is over; the worker only names the overlays.
    bool wins = model_.lastMoveWins();
    engine()->workers().run<std::vector<std::string>>(
        node(), [snapshot = model_] { return snapshot.lastMoveEffects(); },
        [this, isAI, wins](std::vector<std::string> effects) {
            onAnim(effects, [this, wins, isAI] {
                if (wins)
                    moverWins(isAI);
                else
                    continueTurn(isAI);
            });
        });
}

void PanelGame::moverWins(bool isAI) {
    model_.finish(isAI ? model_.computer() : model_.player());
    if (isAI)
        onDefeat("黑方胜");
    else
        onWin("红方胜");
}

void PanelGame::continueTurn(bool isAI) {
    if (isAI) {
        model_.endAiTurn();
        isPlaying = false;
        onSwitchPlayer();
        return;
    }
    getAIStep();
    onSwitchPlayer();
}

void PanelGame::getAIStep() {
    // Black can take red's general: no search. The pause runs on the engine clock, so no
    // worker sits asleep for it.
    if (AIwinMove) {
        XQ::BoardCoordMove m = *AIwinMove;
        model_.answer();
        WaitForSeconds(kGeneralPause, [this, m] { playReply(m); });
        return;
    }
    ReplyRequest request = MakeReplyRequest(model_, context().exchange.Level, options->pause);
    model_.beginSearch();
    engine()->workers().run<ReplyResult>(
        node(), [request] { return SearchReply(request); },
        [this](ReplyResult r) {
            model_.answer();
            for (const std::string& line : ReplyReport(r)) logInfo(line);
            XQ::MoveList moves = std::move(r.moves);
            WaitForSeconds(kReplyPause, [this, moves] {
                if (moves.empty()) {
                    model_.finish(model_.player());
                    onWin("红方胜");
                    return;
                }
                std::uniform_int_distribution<size_t> pick(0, moves.size() - 1);
                playReply(moves[pick(replies_)]);
            });
        });
}

void PanelGame::playReply(const XQ::BoardCoordMove& m) {
    Chess* from = chessAt(m.state_old.x, m.state_old.y);
    Chess* to = chessAt(m.state_new.x, m.state_new.y);
    if (from && to) moveStep(from, to, true);
}

void PanelGame::onSwitchPlayer() {
    ShowTurn(node(), isPlaying);
}

void PanelGame::closeInfo() {
    if (Node* card = panel_info.get())
        if (auto* p = card->getBehaviour<PanelBase>()) p->SetDestroy();
}

void PanelGame::onAnim(std::vector<std::string> names, std::function<void()> ac) {
    closeInfo();
    Anim(std::move(names), std::move(ac));
}

void PanelGame::Anim(std::vector<std::string> names, std::function<void()> ac) {
    PlayEffects(*this, PanelAnimationInstantiate, std::move(names), std::move(ac));
}

}  // namespace xq
