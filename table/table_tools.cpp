// The table's buttons and tools: the dispatcher of the tool bar, resignation, the player card and
// the wheel; undo, hint and restart, each paid with a stored count or a rewarded video, and the
// count badges of their buttons. The model takes the moves back; the panel animates.
#include "shell/app_context.h"
#include "shell/rooms.h"
#include "table/panel_game.h"
#include "table/reply_search.h"
#include "table/table_services.h"

namespace xq {

using XQ::Player;

namespace {

constexpr double kHintPause = 0.2;  // after the hint's search, before it is shown
// A slide's time follows from its length: at this speed a piece that goes 2 units takes 0.4 s.
constexpr float kHintSpeed = 5;     // local units per second
constexpr int kHintSlides = 3;

}  // namespace

UserInfo& PanelGame::user() {
    return record();
}

// Pays for a tool and runs op. A stored count is taken off before op starts, and the badges are
// drawn again after it because the count has changed. op may only start its work, as a search or
// an animation does, and return before that has ended.
void PanelGame::useTool(const std::string& t, std::function<void()> op) {
    UserInfo& u = user();
    if (u.GetGameTool(t, context().exchange.CanJuNum) > 0) {
        u.SaveGameTool(t, -1, context().exchange.CanJuNum);
        op();
        onShowTools();
        return;
    }
    // With no count left the video is the price: op runs from onShown, and no badge is redrawn
    // because no stored count was touched.
    PlayRewardVideo(*this, *options, op);
}

void PanelGame::onShowTools() {
    Node* c = content();
    if (!c) return;
    UserInfo& u = user();
    for (auto [path, key] : {std::pair{"buttons/retry", &ConstantValue::GAME_RETRY},
                             {"buttons/hint", &ConstantValue::GAME_HINT},
                             {"buttons/restart", &ConstantValue::GAME_RESTART}}) {
        Node* num = c->find(std::string(path) + "/num");
        if (!num) continue;
        int n = u.GetGameTool(*key, context().exchange.CanJuNum);
        // A count of 0 hides the badge; a count of 3 shows it with the sprite "__3".
        num->setActive(n > 0);
        if (n > 0)
            if (Node* pic = num->find("pic")) pic->setSpriteName("__" + std::to_string(n));
    }
}

// Takes the player's last move back, with the moves after it. With nothing to take back it only
// returns the turn to the player.
void PanelGame::onRetry() {
    int k = model_.takeBackCount(model_.player());
    if (k == 0) {
        model_.setPhase(GameModel::Phase::PlayerToMove);
        return;
    }
    clearCanDead();
    clearStepPic(Player::RED);
    clearStepPic(Player::BLACK);
    if (Node* n = current_chess()) onClickChess(n);
    model_.setPhase(GameModel::Phase::TakingBack);
    // k counts from the end; the roll-back stops once the player's own move is undone.
    int keep = static_cast<int>(model_.stepRecords().size()) - k + 1;
    // With 10 records and k = 2, keep is 9: the roll-back undoes records until 8 are left, so both
    // moves are gone.
    moveStepRollBack(keep, [this] {
        onShowCanDead();
        // Both step marks were cleared above, so the mark is drawn again for the move that is now
        // the last. With no record left there is none to draw.
        if (!model_.stepRecords().empty()) {
            const XQ::StepRecord& r = model_.stepRecords().back();
            onCreateStepPic(r.activer.state_old, r.activer.state_new, r.activer.color);
        }
        model_.setPhase(GameModel::Phase::PlayerToMove);
        onSwitchPlayer();
    });
}

// Undoes one record per round and enters itself again once the view has put the piece back, until
// fewer than k records are left; then action runs. k must be at least 1, since the number of
// records cannot fall below 0.
void PanelGame::moveStepRollBack(int k, std::function<void()> action) {
    if (static_cast<int>(model_.stepRecords().size()) < k) {
        action();
        return;
    }
    rollBackOne([this, k, action] { moveStepRollBack(k, action); });
}

// Takes the last record back: the model first, then the view follows it.
void PanelGame::rollBackOne(std::function<void()> next) {
    std::optional<XQ::StepRecord> r = model_.undo();
    if (!r) {
        next();
        return;
    }
    view_.back(*r, std::move(next));
}

// Searches on a worker with a copy of the model, so the search does not read the board the panel
// is using. The phase stays Hinting until showHint() ends, or until the game does.
void PanelGame::onHint() {
    model_.setPhase(GameModel::Phase::Hinting);
    engine()->workers().run<std::optional<XQ::BoardCoordMove>>(
        node(), [snapshot = model_] { return FindHint(snapshot); },
        [this](std::optional<XQ::BoardCoordMove> m) {
            WaitForSeconds(kHintPause, [this, m] {
                // No move found counts as the player's loss. The winner is set first, so finish()
                // finds the game decided and does not set it again.
                if (!m) {
                    model_.finish(model_.computer());
                    onDefeat("黑方胜");
                    return;
                }
                showHint(*m);
            });
        });
}

// The piece slides to the hinted square three times and goes back; nothing is played.
void PanelGame::showHint(const XQ::BoardCoordMove& m) {
    Chess* c = chessAt(m.state_old.x, m.state_old.y);
    auto done = [this] { model_.setPhase(GameModel::Phase::PlayerToMove); };
    // Without a piece on the square there is nothing to animate, but the phase must still go back
    // to the player.
    if (!c) {
        done();
        return;
    }
    Node* n = c->node();
    Vec3 home = squarePosition(m.state_old), there = squarePosition(m.state_new);
    c->Higher(true);
    Sequence& s = tween::sequence(n);
    for (int i = 0; i < kHintSlides; ++i) {
        // Each round starts with a jump back home; without it the second and third slides would
        // start on the target square and show no movement.
        s.appendCallback([n, home] { n->setPosition(home); });
        s.append(tween::moveTo(n, there, kHintSpeed).setSpeedBased());
    }
    NodeRef ref = n;
    // The piece may be gone by now, so it is touched only through the reference. done() runs
    // either way, or the phase would stay at Hinting.
    s.appendCallback([ref, c, home, done] {
        if (ref) {
            ref->setPosition(home);
            c->Higher(false);
        }
        done();
    });
}

// Removes what the old game left on the board, then lets init() set the table up anew. If init()
// fails, the reason is logged and no turn starts.
void PanelGame::onRestart() {
    clearSelection();
    clearDead(Player::RED);
    clearDead(Player::BLACK);
    clearCanDead();
    clearStepPic(Player::RED);
    clearStepPic(Player::BLACK);
    clearCanMoveDot();
    view_.clear();
    std::string why;
    if (!init(&why)) {
        logError("the table cannot start again: " + why);
        return;
    }
    onSwitchPlayer();
}

// The order of the checks matters: a tool at work and the computer's turn refuse every button, and
// after the end only "quit" and "rejoin" do anything. Tools that need a move on record are refused
// before useTool(), so that nothing is spent on them.
void PanelGame::onButtonDown(Node* item) {
    context().audio.playButton(0);
    auto& app = context().instance.App();
    if (std::string busy = ToolString(); !busy.empty()) {
        app.OpenToast(busy);
        return;
    }
    if (isPlaying()) {
        app.OpenToast("对方正在走棋，请稍后");
        return;
    }
    const std::string name = item ? item->name() : "";
    if (isDone()) {
        if (name == "quit") onQuit();
        if (name == "rejoin") onRejoin();
        return;
    }
    if (name == "defeat") {
        onButtonBack();
    } else if (name == "retry") {
        if (model_.stepRecords().empty()) {
            app.OpenToast("没有可悔的棋");
            return;
        }
        useTool(ConstantValue::GAME_RETRY, [this] { onRetry(); });
    } else if (name == "hint") {
        useTool(ConstantValue::GAME_HINT, [this] { onHint(); });
    } else if (name == "restart") {
        if (model_.stepRecords().empty()) {
            app.OpenToast("未出棋，不需要重新开始");
            return;
        }
        useTool(ConstantValue::GAME_RESTART, [this] { onRestart(); });
    }
}

// Asks before resigning. The game is lost only when the dialog answers "sure".
void PanelGame::onButtonBack() {
    if (isPlaying() || isDone()) return;
    clearSelection();
    context().audio.playButton(0);
    if (!engine()->templates().exists(PanelBackInstantiate)) return;
    auto* p = openPanel<PanelBase>(PanelBackInstantiate);
    if (!p) return;
    // Only a match has a stake to lose, so only then is the dialog's text replaced by one that
    // names the amount.
    if (context().exchange.CanJuNum == 0)
        if (Node* info = p->node()->find("content/info"))
            info->setTextValue("现在退出将判负，扣除" + RoomStakeText(context().exchange.Level) +
                               "金豆，\n确定要认输吗？");
    NodeRef self = node();
    p->SetAgent([this, self](PANEL_AGENT, const Payload& v) {
        // The table may be gone or the game over by the time the answer comes, so both are checked
        // again.
        if (self && payloadText(v) == "sure" && !isDone()) onDefeat("红方认输");
    });
}

void PanelGame::onButtonInfo(Node*) {
    if (isDone()) return;
    clearSelection();
    context().audio.playButton(0);
    if (!engine()->templates().exists(PanelInfoInstantiate)) return;
    auto* p = openPanel<PanelBase>(PanelInfoInstantiate);
    if (!p) return;
    // Kept while the dialog is open and emptied when it reports back, so that it does not point to
    // a closed dialog.
    panel_info = p->node();
    p->SetAgent([this](PANEL_AGENT) { panel_info = NodeRef(); });
}

void PanelGame::onButtonPan(Node*) {
    context().audio.playButton(0);
    if (!engine()->templates().exists(PanelSpinInstantiate)) return;
    if (auto* p = openPanel<PanelBase>(PanelSpinInstantiate))
        p->SetAgent([this](PANEL_AGENT) { onShowPlayer(); });
}

}  // namespace xq
