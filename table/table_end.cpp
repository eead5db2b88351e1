// The end of a game at the table: the report to the server, the results dialog of a match,
// the summary view and the buttons offered after the end.
#include <ctime>

#include "account/local_time.h"
#include "host/ad_controller.h"
#include "shell/app_context.h"
#include "shell/layout.h"
#include "table/banners.h"
#include "table/game_record.h"
#include "table/panel_game.h"

namespace xq {

namespace {

constexpr double kEndPause = 0.3;
constexpr double kSummarySeconds = 0.3;
constexpr float kBannerGap = 1.3965f;  // from the result line's anchor down to the board's top
constexpr float kBoardHeight = 11.3f;  // our board sprite's height at scale 1, with its frame
constexpr size_t kRecordMoves = 4;     // the last moves the summary shows

std::string localTime() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace

void PanelGame::onWin(const std::string& t) {
    finish(t, true);
}

void PanelGame::onDefeat(const std::string& t) {
    finish(t, false);
}

void PanelGame::finish(const std::string& t, bool isWin) {
    closeInfo();
    // A resignation decides the game here; a move or a search has decided it already.
    if (!model_.over()) model_.finish(isWin ? model_.player() : model_.computer());
    WaitForSeconds(kEndPause, [this, t, isWin] {
        model_.setPhase(GameModel::Phase::Over);
        result_ = t;
        keepRecord(t, isWin);
        auto& audio = context().audio;
        if (context().exchange.CanJuNum > 0) {
            if (isWin && context().exchange.Daily > 0) {
                // The day's reward, once a day; the server says whether this is the first.
                NodeRef self = node();
                user().PostAction(
                    node(),
                    [this, self](bool paid) {
                        if (!self) return;
                        if (paid) context().instance.App().OpenToast("每日一题已解，奖励金豆200");
                        onShowPlayer();
                    },
                    "daily_win", "0", std::to_string(context().exchange.Daily), true, "");
                audio.playWin(0);
            } else if (isWin) {
                user().PostAction(
                    node(), [](bool) {}, "canju_win", "0",
                    std::to_string(context().exchange.CanJuNum), true, ClaimRecord(model_));
                audio.playWin(0);
            } else {
                audio.playLose(0);
            }
            onDone(t, isWin);
            return;
        }
        PanelBase* p = engine()->templates().exists(PanelDoneInstantiate)
                           ? openPanel<PanelBase>(PanelDoneInstantiate)
                           : nullptr;
        if (!p) {
            onDone(t, isWin);
            return;
        }
        NodeRef self = node();
        p->SetAgent([this, self, t, isWin](PANEL_AGENT e) {
            if (self && e == PANEL_AGENT::DESTROY) onDone(t, isWin);
        });
        p->SetArgument({{"isWin", isWin},
                        {"num", context().exchange.Num},
                        {"CanJuNum", context().exchange.CanJuNum},
                        {"record", ClaimRecord(model_)}});
    });
}

// Every finished level and match goes to the player's 棋谱.
void PanelGame::keepRecord(const std::string& t, bool isWin) {
    GameRecord r = MakeRecord(model_);
    r.date = formatLocalDateTime(std::chrono::system_clock::now());
    const Exchange& x = context().exchange;
    r.mode = x.Daily > 0 ? "daily" : x.CanJuNum > 0 ? "canju" : "match";
    r.level = x.Daily > 0      ? static_cast<int>(x.Daily)
              : x.CanJuNum > 0 ? (options->IsEditor ? 0 : x.CanJuNum)
                               : x.Level;
    if (x.CanJuNum <= 0)
        if (Node* name = node()->find("content/players/black/name"); name && name->text())
            r.opponent = name->text()->value;
    r.result = t;
    r.win = isWin;
    AddRecord(context().store(), r);
}

void PanelGame::onDone(const std::string& t, bool isWin) {
    Node* c = content();
    if (!c) return;
    for (const char* path :
         {"players/black/c", "players/red/c", "players/moves", "buttons", "dead"})
        if (Node* n = c->find(path)) n->setActive(false);
    Node* board = c->find("board");
    Node* players = c->find("players");
    Node* dead = c->find("dead");
    Node* rejoin = node()->find("rejoin");
    // The board fits between the result line and "rejoin".
    if (rejoin) engine()->applyAnchors(rejoin);
    Node* top = c->find("players/bg/pos");
    Node* bottom = rejoin ? rejoin->find("pos") : nullptr;
    if (board && top && bottom) {
        float s0 = board->scale().x;
        float hi = top->worldPosition().y - kBannerGap, lo = bottom->worldPosition().y;
        float s = std::min(s0, (hi - lo) / kBoardHeight);
        tween::scaleTo(board, Vec3{s, s, 1}, kSummarySeconds);
        Vec3 w = board->worldPosition();
        tween::worldMoveTo(board, {w.x, (hi + lo) / 2, w.z}, kSummarySeconds);
    }
    NodeRef self = node();
    auto reveal = [this, self, t, isWin] {
        if (!self) return;
        for (const char* path : {"quit", "buttonPan", "rejoin", "content/players/bg"})
            if (Node* n = node()->find(path)) n->setActive(true);
        // A level lost or given up can show its solution.
        if (Node* answer = node()->find("answer")) answer->setActive(!isWin && proof_.bound > 0);
        if (Node* title = node()->find("content/players/bg/title"))
            title->setTextValue("对弈共" + std::to_string(model_.stepRecords().size()) + "步，" +
                                t + "\n弈于" + localTime());
        if (Node* record = node()->find("content/players/bg/record"))
            record->setTextValue(RecordText(RecordMoves(model_), kRecordMoves, "  "));
        onShowPlayer();
    };
    if (dead) {
        tween::scaleTo(dead, Vec3{0.8f, 0.8f, 1}, kSummarySeconds);
        Vec3 p = dead->position();
        tween::moveTo(dead, {p.x, p.y - 1.2f, p.z}, kSummarySeconds).onComplete(reveal);
    }
    if (players) {
        Vec3 p = players->position();
        tween::moveTo(players, {p.x, p.y - 1.47f, p.z}, kSummarySeconds);
        tween::scaleTo(players, Vec3{0.95f, 0.95f, 1}, kSummarySeconds);
    }
    if (!dead) reveal();
    // The look of "rejoin" is set at once.
    if (context().exchange.CanJuNum <= 0) {
        if (Node* vs = c->find("players/vs")) vs->setActive(true);
        if (Node* difen = c->find("players/difen")) difen->setActive(false);
        if (rejoin) rejoin->setSpriteName("res3_cj_l");
    } else if (rejoin) {
        // The button says what it does: on to the next level, or the same one again.
        rejoin->setSpriteName(isWin ? "res3_cj_w" : "res3_cj_r");
    }
}

void PanelGame::onRejoin() {
    if (context().exchange.CanJuNum <= 0) {
        if (user().entity.user.dou1 < context().exchange.Num) {
            // The free-beans dialog belongs to the menus; without it (logged) the table stays.
            if (auto* p = openPanel<PanelBase>(PanelFreeInstantiate)) {
                NodeRef self = node();
                p->SetAgent([this, self](PANEL_AGENT) {
                    if (self) onShowPlayer();
                });
            }
            return;
        }
    } else if (context().exchange.Daily > 0) {
        // The puzzle of the day again after a loss; after the win, home.
        if (model_.winner() == model_.player()) {
            onQuit();
            return;
        }
    } else if (model_.winner() == model_.player()) {
        Exchange& x = context().exchange;
        x.CanJuNum = std::min(x.CanJuNum + 1, Exchange::LAST_LEVEL);
        x.CanJuMap = Exchange::GetCanJuMap(x.CanJuNum);
    }
    engine()->loadScene(context().sceneNames.GAME);
}

void PanelGame::leaveDaily() {
    Exchange& x = context().exchange;
    x.Daily = 0;
    x.DailyStart.clear();
    x.DailyLine.clear();
}

void PanelGame::onQuit() {
    if (context().exchange.Daily > 0) {
        leaveDaily();
        engine()->loadScene(context().sceneNames.HOME);
    } else {
        leaveTable();
    }
    // Whichever screen follows, the table's banner goes with the table.
    if (AdController* ads = context().ads()) {
        ads->ShowInter(node(), {});
        if (UIadaptation::getH_W(engine()->screen()) <= 1.7777778f) {
            ads->HideBanner(true);
            ads->ShowNative(static_cast<Node*>(nullptr), {});
        }
    }
}

}  // namespace xq
