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
    // Each pair ties a property name to the member it fills, and the member's present value serves
    // as the default, so an absent property changes nothing.
    for (auto [key, field] : {std::pair{"ChessInstantiate", &view_.ChessInstantiate},
                              {"BlankInstantiate", &view_.BlankInstantiate},
                              {"DotInstantiate", &DotInstantiate},
                              {"StepInstantiate", &StepInstantiate},
                              {"NumInstantiate", &NumInstantiate},
                              {"PanelAnimationInstantiate", &PanelAnimationInstantiate},
                              {"PanelInfoInstantiate", &PanelInfoInstantiate},
                              {"PanelSpinInstantiate", &PanelSpinInstantiate},
                              {"PanelBackInstantiate", &PanelBackInstantiate}})
        *field = props.getString(key, *field);
    view_.geometry = *this;
    view_.BoardObject = BoardObject;
    // The view does not know the scene around the board. These three callbacks let it find a
    // colour's tray, have the tray refreshed and pass taps on to onClickChess.
    view_.trayOf = [this](Player colour) {
        return node()->find("content/dead/" + XQ::LowerName(colour));
    };
    view_.onTray = [this](Player colour) { refleshDead(colour); };
    view_.onTap = [this](Node* item) { onClickChess(item); };
}

void PanelGame::handlers(HandlerTable& t) {
    t.on("onButtonDown", this, &PanelGame::onButtonDown);
    t.on("onButtonInfo", this, &PanelGame::onButtonInfo);
    t.on("onButtonPan", this, &PanelGame::onButtonPan);
}

// The node set by the template wins; otherwise it is looked up by name on each call.
Node* PanelGame::content() const {
    return Content ? Content.get() : node()->find("content");
}

bool PanelGame::init(std::string* why) {
    // Everything is read and checked before the first piece is built, so a bad file leaves an
    // empty table rather than half a position. Pieces are built in the order they are listed,
    // then the blanks of the empty squares.
    std::vector<XQ::BoardCoord> order;
    // The standard opening is the starting value. For an endgame ReadLevel is given the same grid
    // and order to fill, and the model is reset only after that has succeeded.
    XQ::ChessGrid grid = model_.opening(&order);
    if (context().exchange.CanJuNum > 0) {
        std::string name = LevelResourceName(context().exchange.CanJuNum, options->IsEditor);
        if (auto err = ReadLevel(engine()->resources(), name, grid, order)) {
            if (why) *why = *err;
            return false;
        }
    }
    model_.reset(grid);
    view_.build(model_, order);
    return true;
}

// The selection lives in the model as a square; the node is looked up from it, so there is no
// second copy to keep in step.
Node* PanelGame::current_chess() const {
    std::optional<XQ::BoardCoord> at = model_.selected();
    return at ? view_.nodeAt(*at) : nullptr;
}

// True while the table is busy, that is, in any phase other than the player's turn and the end. It
// is false once the game is over, so input code has to test isDone as well.
bool PanelGame::isPlaying() const {
    using Phase = GameModel::Phase;
    Phase p = model_.phase();
    return p != Phase::PlayerToMove && p != Phase::Over;
}

// Gives the text to show while a take-back or a hint is under way; an empty string means neither
// is.
std::string PanelGame::ToolString() const {
    switch (model_.phase()) {
        case GameModel::Phase::TakingBack:
            return "正在悔棋，请稍后";
        case GameModel::Phase::Hinting:
            return "正在提示，请稍后";
        default:
            return "";
    }
}

// The position is set up only after the layout, random source and AI are ready. What depends on a
// valid table, such as saving the game type and the ready screen, comes after init has succeeded.
void PanelGame::onStart(bool isAnimationDone) {
    if (!isAnimationDone) return;
    if (Node* bg = node()->find("bg"))
        bg->setScale({1, UIadaptation::getOnly(engine()->screen()), 1});
    SetSafeArea(content());
    SetSafeArea(node()->find("quit"));
    SetSafeArea(node()->find("buttonPan"));
    // A fixed replySeed makes the choice among replies repeatable; without one each table gets a
    // fresh seed.
    replies_.seed(options->replySeed.value_or(std::random_device{}()));
    ShowBanners(node(), context().exchange, options->IsEditor);
    context().beanCounter = node()->find("content/players/red/num");
    AI::Init();
    std::string why;
    if (!init(&why)) {
        logError("the table cannot start: " + why);
        // The Over phase keeps taps on the board from being handled while the scene is being left.
        model_.setPhase(GameModel::Phase::Over);
        context().instance.App().OpenToast("关卡数据损坏");
        leaveTable();
        return;
    }
    onShowPlayer();
    onShowTools();
    user().SaveGameType(context().exchange.CanJuNum);
    // Endgames have CanJuNum above 0 and start at once; only a full game goes through the ready
    // screen.
    if (context().exchange.CanJuNum <= 0) openReady();
    MakeRoomForAds(*engine(), node(), context().ads());
}

void PanelGame::onShowPlayer() {
    ShowPlayerBanner(node(), user().entity.user);
}

// The ready screen charges the stake and presents the opponent; its two avatar icons then
// fly to the banners.
void PanelGame::openReady() {
    // Without the template the game simply begins, with no opponent presented.
    if (!engine()->templates().exists(PanelReadyInstantiate)) return;
    auto* p = openPanel<PanelBase>(PanelReadyInstantiate);
    if (!p) return;
    // The agent may be called after the table has gone. self is tested before any member is used,
    // since the captured this would then dangle.
    NodeRef self = node();
    p->SetAgent([this, self](PANEL_AGENT, const Payload& v) {
        if (!self) return;
        Node* black = node()->find("content/players/black");
        Node* red = node()->find("content/players/red");
        // any_cast on a pointer gives null for another payload type. The opponent's details are
        // then left alone, but the icons below still fly.
        if (const auto* o = std::any_cast<UserEntity>(&v); o && black) {
            black->setSpriteName("head" + o->user.headimgurl);
            if (Node* t = black->find("title"))
                t->setSpriteName("rank" + std::to_string(o->user.rank));
            if (Node* n = black->find("name")) n->setTextValue(o->user.nickname);
        }
        Node* root = engine()->root();
        // The third value marks the red entry, so the message about colours appears once rather
        // than once per icon.
        for (auto [icon, banner, last] :
             {std::tuple{"blackmove", black, false}, {"redmove", red, true}}) {
            Node* n = root->find(icon);
            // With no icon to fly, the banner is shown straight away so that it does not stay
            // hidden.
            if (!n || !banner) {
                if (banner) banner->setActive(true);
                continue;
            }
            // Either node may disappear during the half second of flight, so both are held by
            // NodeRef and tested on arrival. The flag is copied because a C++17 lambda cannot
            // capture a structured binding.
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
    const SCENE_NAME& names = context().sceneNames;
    // Candidates are tried in order and the first registered one wins: an endgame tries SELECT3
    // and then HOME, a full game SELECT and then HOME.
    for (const std::string& scene :
         {context().exchange.CanJuNum > 0 ? names.SELECT3 : names.SELECT, names.HOME})
        if (e->scenes().find(scene)) {
            e->loadScene(scene);
            return;
        }
    logWarning("the table has no screen to return to");
}

void PanelGame::onKeyCodeBack() {
    // During a game the back key offers resignation; after the end it leaves like "quit".
    if (!isDone()) {
        onButtonBack();
        return;
    }
    context().audio.playButton(0);
    onQuit();
}

// Raises the new piece but does not lower an earlier one; onClickChess does that before calling.
// Old dots are removed first so that only this piece's targets show.
void PanelGame::select(XQ::BoardCoord at) {
    model_.select(at);
    if (Chess* c = view_.chessAt(at)) c->Hold(true);
    clearCanMoveDot();
    onShowCanMoveDot(at);
}

// The piece is lowered before deselect, because afterwards the model no longer tells which square
// was selected.
void PanelGame::clearSelection() {
    if (std::optional<XQ::BoardCoord> at = model_.selected())
        if (Chess* c = view_.chessAt(*at)) c->Hold(false);
    model_.deselect();
    clearCanMoveDot();
}

// A tap means one of three things: pick up a piece, send the selected one somewhere, or change the
// selection. Taps are dropped while the table is busy or the game is over, so the model's
// selection cannot change under a moving piece.
void PanelGame::onClickChess(Node* item) {
    if (isDone() || isPlaying()) return;
    std::optional<XQ::BoardCoord> at = view_.squareOf(item);
    if (!at) return;  // a captured piece in its tray
    const XQ::ChessInfo& T = model_.at(*at);
    auto& audio = context().audio;
    std::optional<XQ::BoardCoord> held = model_.selected();
    // Nothing selected: the player's own piece is picked up.
    if (!held) {
        if (T.IsEmpty()) return;
        // Empty squares have already returned silently, so the error sound is for an enemy piece
        // tapped with nothing selected.
        bool own = T.color == model_.player();
        own ? audio.playSelect(0) : audio.playError(0);
        if (own) select(*at);
        return;
    }
    Chess* C = view_.chessAt(*held);
    // A blank or an enemy piece: the selected piece is to go there.
    if (T.color != model_.at(*held).color) {
        // The model decides whether the move is allowed, and nothing has changed yet at this
        // point. On a refusal the selection stays, so the player can tap another target at once.
        switch (model_.check({*held, *at})) {
            case GameModel::Refusal::None:
                moveStep({*held, *at}, false);
                clearCanMoveDot();
                return;
            case GameModel::Refusal::ExposesGeneral:
                audio.playDanger(0);
                C->Shake(squarePosition(*held));
                context().instance.App().OpenToast("不能送将");
                return;
            default:
                audio.playError(0);
                C->Shake(squarePosition(*held));
                return;
        }
    }
    // Another own piece changes the selection; the selected one puts it down.
    audio.playSelect(0);
    // Tapping the selected piece again only puts it down. For another own piece, this lowers the
    // old one before select raises the new one.
    C->Hold(false);
    if (*at == *held) {
        model_.deselect();
        clearCanMoveDot();
        return;
    }
    select(*at);
}

// Shared by both sides. The model takes the move at once while the piece is still travelling, and
// arrive carries on when the view reports it landed. The Moving phase set first keeps taps out in
// between.
bool PanelGame::moveStep(const XQ::BoardCoordMove& m, bool isAI) {
    model_.setPhase(GameModel::Phase::Moving);
    clearStepPic(Player::RED);
    clearStepPic(Player::BLACK);
    // Must run before make, while the old square still holds the mover and the new one its target.
    onCreateStepPic(model_.at(m.state_old), model_.at(m.state_new), model_.at(m.state_old).color);
    view_.forward(model_.make(m), [this, isAI](Chess* mover) { arrive(mover, isAI); });
    // Redone after make, so that the display matches the new position.
    clearCanDead();
    onShowCanDead();
    return true;
}

// Decides how the turn goes on once the piece has landed: a taken general ends the game
// immediately, otherwise the overlays play and their callback either ends the game or passes the
// turn.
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

// The computer plays black and the player red, so isAI alone settles the winner. The model is
// finished before the result is shown.
void PanelGame::moverWins(bool isAI) {
    model_.finish(isAI ? model_.computer() : model_.player());
    if (isAI)
        onDefeat("黑方胜");
    else
        onWin("红方胜");
}

// After black's move the phase has to be PlayerToMove before onSwitchPlayer, because the turn
// display reads isPlaying and would otherwise still show the table as busy. After red's move the
// phase stays busy while the reply is prepared.
void PanelGame::continueTurn(bool isAI) {
    if (isAI) {
        model_.endAiTurn();
        model_.setPhase(GameModel::Phase::PlayerToMove);
        onSwitchPlayer();
        return;
    }
    getAIStep();
    onSwitchPlayer();
}

// Finds black's answer in one of two ways, an immediate capture of the general or a search on a
// worker. Both leave through playReply after a short pause, except when the search returns no
// move.
void PanelGame::getAIStep() {
    // Black can take red's general: no search. The pause runs on the engine clock, so no
    // worker sits asleep for it.
    if (std::optional<XQ::BoardCoordMove> win = model_.instantWin()) {
        XQ::BoardCoordMove m = *win;
        model_.answer();
        WaitForSeconds(kGeneralPause, [this, m] { playReply(m); });
        return;
    }
    // Built before the search phase starts and copied into the worker, which therefore reads the
    // request and not the live model.
    ReplyRequest request = MakeReplyRequest(model_, context().exchange.Level, options->pause);
    model_.beginSearch();
    engine()->workers().run<ReplyResult>(
        node(), [request] { return SearchReply(request); },
        [this](ReplyResult r) {
            // Back from the worker, the model leaves its search state first. The report is logged
            // before the moves are taken out of r, as it would otherwise see an emptied list.
            model_.answer();
            for (const std::string& line : ReplyReport(r)) logInfo(line);
            XQ::MoveList moves = std::move(r.moves);
            WaitForSeconds(kReplyPause, [this, moves] {
                // No reply means red wins. The test also guards the draw below, where size() - 1
                // on an empty list would wrap round to a huge number.
                if (moves.empty()) {
                    model_.finish(model_.player());
                    onWin("红方胜");
                    return;
                }
                // Both bounds are included, so three moves give an index from 0 to 2. Each
                // returned move is equally likely, which varies play between games.
                std::uniform_int_distribution<size_t> pick(0, moves.size() - 1);
                playReply(moves[pick(replies_)]);
            });
        });
}

// Passing true makes arrive and continueTurn treat the move as black's, which hands the turn back
// to the player.
void PanelGame::playReply(const XQ::BoardCoordMove& m) {
    moveStep(m, true);
}

void PanelGame::onSwitchPlayer() {
    ShowTurn(node(), isPlaying());
}

// The reference is empty when no card is open or it has already been destroyed, so this can be
// called at any time.
void PanelGame::closeInfo() {
    if (Node* card = panel_info.get())
        if (auto* p = card->getBehaviour<PanelBase>()) p->SetDestroy();
}

// Closes the piece's information card before the overlays start; Anim plays them without touching
// the card.
void PanelGame::onAnim(std::vector<std::string> names, std::function<void()> ac) {
    closeInfo();
    Anim(std::move(names), std::move(ac));
}

// ac carries the rest of the turn when called from arrive, so the game goes no further until it
// has run.
void PanelGame::Anim(std::vector<std::string> names, std::function<void()> ac) {
    PlayEffects(*this, PanelAnimationInstantiate, std::move(names), std::move(ac));
}

}  // namespace xq
