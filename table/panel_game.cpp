// The table's set-up and turn flow. Board feedback lives in board_feedback.cpp.
#include "table/panel_game.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "ai/ai.h"
#include "rules/check.h"
#include "rules/movegen.h"
#include "rules/tactics.h"
#include "shell/app_context.h"
#include "shell/layout.h"
#include "table/panel_animation.h"

namespace xq {

using XQ::ChessName;
using XQ::Player;

namespace {

constexpr float kPieceScale = 1.45f;
constexpr float kMoveSpeed = 15;  // local units per second
constexpr double kRollBackSeconds = 0.3;
constexpr double kOverlayPause = 0.2;
constexpr double kReplyPause = 0.2;    // after the search, before the reply is played
constexpr double kGeneralPause = 0.5;  // before black takes red's general
constexpr double kEndPause = 0.3;

std::mt19937& rng() {
    static std::mt19937 g{std::random_device{}()};
    return g;
}

}  // namespace

void PanelGame::SeedReplies(uint32_t seed) {
    rng().seed(seed);
}

namespace {

std::optional<ChessName> kindOf(const std::string& n) {
    std::string up;
    for (char c : n) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int k = 0; k <= static_cast<int>(ChessName::JIANG); ++k)
        if (up == XQ::ToString(static_cast<ChessName>(k))) return static_cast<ChessName>(k);
    return std::nullopt;
}

// What the computer's search hands back to the main thread.
struct SearchResult {
    XQ::MoveList moves;
    double seconds = 0;
    int num = 0;
    bool ot = false;
    std::string stepSum;
};

std::string twoDecimals(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

}  // namespace

// ---------------------------------------------------------------- level file

std::optional<std::string> PanelGame::ParseEntity(const std::string& text, Entity& entity) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return "not valid JSON";
    if (!j.is_object() || !j.contains("state") || !j["state"].is_array())
        return "no \"state\" array";
    entity.state.clear();
    std::set<std::pair<int, int>> squares;
    for (size_t i = 0; i < j["state"].size(); ++i) {
        const auto& z = j["state"][i];
        std::string at = "state[" + std::to_string(i) + "]";
        if (!z.is_object()) return at + " is not an object";
        for (const char* key : {"c", "n", "pos"})
            if (!z.contains(key) || !z[key].is_string()) return at + " has no text \"" + key + "\"";
        Entity::Zi zi{z["c"].get<std::string>(), z["n"].get<std::string>(),
                      z["pos"].get<std::string>()};
        if (!kindOf(zi.n)) return at + ": unknown piece \"" + zi.n + "\"";
        if (zi.pos.size() < 2 || !std::isdigit(static_cast<unsigned char>(zi.pos[0])) ||
            !std::isdigit(static_cast<unsigned char>(zi.pos[1])))
            return at + ": pos \"" + zi.pos + "\" does not start with two digits";
        int x = zi.pos[0] - '0', y = zi.pos[1] - '0';
        if (x >= XQ::maxX) return at + ": pos \"" + zi.pos + "\" lies off the board";
        if (!squares.insert({x, y}).second)
            return at + ": square " + zi.pos.substr(0, 2) + " twice";
        entity.state.push_back(std::move(zi));
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- set-up

void PanelGame::configure(const Props& props) {
    PanelBase::configure(props);
    board_space = props.getFloat("board_space", board_space);
    board_x = props.getFloat("board_x", board_x);
    board_y = props.getFloat("board_y", board_y);
    if (Node* b = props.getNode("BoardObject")) BoardObject = b;
    ChessInstantiate = props.getString("ChessInstantiate", ChessInstantiate);
    BlankInstantiate = props.getString("BlankInstantiate", BlankInstantiate);
    DotInstantiate = props.getString("DotInstantiate", DotInstantiate);
    StepInstantiate = props.getString("StepInstantiate", StepInstantiate);
    NumInstantiate = props.getString("NumInstantiate", NumInstantiate);
    PanelAnimationInstantiate =
        props.getString("PanelAnimationInstantiate", PanelAnimationInstantiate);
    PanelInfoInstantiate = props.getString("PanelInfoInstantiate", PanelInfoInstantiate);
    PanelSpinInstantiate = props.getString("PanelSpinInstantiate", PanelSpinInstantiate);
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
    // Step 1–2.
    current_player = Player::RED;
    initBoard();
    if (context().exchange.CanJuNum > 0) {
        // Step 3. Everything is read and checked before the first piece is built, so a bad
        // file leaves an empty table rather than half a position.
        std::string name =
            IsEditor ? "canju0" : "canju" + std::to_string(context().exchange.CanJuNum);
        auto text = engine()->resources().text(name);
        if (!text) {
            if (why) *why = "level \"" + name + "\": no such resource";
            return false;
        }
        Entity entity;
        if (auto err = ParseEntity(*text, entity)) {
            if (why)
                *why = "level \"" + name + "\" (" + engine()->resources().locate(name).string() +
                       "): " + *err;
            return false;
        }
        for (auto& zi : entity.state) initChess(zi.n, zi.c, zi.pos);
    } else {
        // Step 4.
        initChess(Player::RED, "left");
        initChess(Player::RED, "right");
        initChess(Player::RED, "middle");
        initChess(Player::BLACK, "left");
        initChess(Player::BLACK, "right");
        initChess(Player::BLACK, "middle");
    }
    // Step 5.
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y)
            if (!ChessArray[x][y].alive()) {
                XQ::ChessInfo blank;
                blank.name = ChessName::NONE;
                blank.color = Player::NONE;
                blank.coordinate = {x, y};
                fillBoardBlank(blank);
            }
    // Step 6.
    isPlaying = false;
    return true;
}

void PanelGame::initBoard() {
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y)
            BoardArray[x][y] = ((BoardType != 1 && y <= 4) || (BoardType == 1 && y >= 5))
                                   ? Player::BLACK
                                   : Player::RED;
}

void PanelGame::initChess(const std::string& name, const std::string& color,
                          const std::string& pos) {
    XQ::ChessInfo info;
    info.name = kindOf(name).value_or(ChessName::NONE);
    info.color = color == "r" ? Player::RED : Player::BLACK;
    info.coordinate = {pos[0] - '0', pos[1] - '0'};
    info.state = 1;
    fillBoard(info);
}

void PanelGame::initChess(Player color, const std::string& pos) {
    // The side whose half is the high ranks has its back rank at 9.
    bool high = (color == Player::RED) == (BoardType != 1);
    int back = high ? XQ::maxY - 1 : 0;
    int cannon = high ? XQ::maxY - 3 : 2;
    int soldier = high ? XQ::maxY - 4 : 3;
    auto put = [&](ChessName n, int x, int y) {
        XQ::ChessInfo info;
        info.name = n;
        info.color = color;
        info.coordinate = {x, y};
        fillBoard(info);
    };
    if (pos == "middle") {
        put(ChessName::BING, 4, soldier);
        put(ChessName::JIANG, 4, back);
        return;
    }
    auto f = [&](int x) { return pos == "left" ? x : XQ::maxX - 1 - x; };
    put(ChessName::BING, f(0), soldier);
    put(ChessName::BING, f(2), soldier);
    put(ChessName::PAO, f(1), cannon);
    put(ChessName::CHE, f(0), back);
    put(ChessName::MA, f(1), back);
    put(ChessName::XIANG, f(2), back);
    put(ChessName::SHI, f(3), back);
}

void PanelGame::fillBoard(const XQ::ChessInfo& info) {
    Node* n = engine()->templates().instantiate(ChessInstantiate, BoardObject.get());
    Chess* c = n->getBehaviour<Chess>();
    c->Init(info);
    setPos(c, nullptr, false, false);
    n->setTapHandler([this](Node* item) { onClickChess(item); });
}

void PanelGame::fillBoardBlank(const XQ::ChessInfo& info) {
    Node* n = engine()->templates().instantiate(BlankInstantiate, BoardObject.get());
    Chess* c = n->getBehaviour<Chess>();
    c->Init(info);
    setPos(c, nullptr, false, false);
    n->setTapHandler([this](Node* item) { onClickChess(item); });
}

Vec3 PanelGame::squarePosition(XQ::BoardCoord c) const {
    return {board_x + board_space * c.x, board_y + board_space * c.y, 0};
}

void PanelGame::setPos(Chess* chess, std::function<void(Chess*)> action, bool isAnim,
                       bool isRollBack) {
    Node* n = chess->node();
    const XQ::ChessInfo& info = chess->info;
    // Step 1–2.
    int x = info.coordinate.x, y = info.coordinate.y;
    ChessArray[x][y] = n;
    n->setName(std::to_string(x) + " " + std::to_string(y));
    // Step 3. A captured piece goes to its colour's tray.
    if (info.state != 1) {
        Node* tray = node()->find("content/dead/" + lowerName(info.color));
        if (tray) n->setParent(tray);
        refleshDead(info.color);
        return;
    }
    // Step 4.
    n->setParent(BoardObject.get());
    n->setScale({kPieceScale, kPieceScale, 1});
    Vec3 target = squarePosition(info.coordinate);
    engine()->tweens().kill(n);
    // Step 5.
    if (!isAnim) {
        n->setPosition(target);
        return;
    }
    // Step 6.
    chess->Higher(true);
    Tween& t = isRollBack ? tween::moveTo(n, target, kRollBackSeconds)
                          : tween::moveTo(n, target, kMoveSpeed).setSpeedBased();
    NodeRef ref = n;
    t.onComplete([ref, chess, action] {
        if (!ref) return;
        chess->Higher(false);
        if (action) action(chess);
    });
}

Chess* PanelGame::chessAt(int x, int y) const {
    Node* n = ChessArray[x][y].get();
    return n ? n->getBehaviour<Chess>() : nullptr;
}

XQ::ChessViewGrid PanelGame::viewGrid() const {
    XQ::ChessViewGrid g{};
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y) g[x][y] = chessAt(x, y);
    return g;
}

XQ::ChessGrid PanelGame::copyBoard(int* chessSum) const {
    int sum = 0;
    XQ::ChessGrid g = XQ::CreateTempArray(viewGrid(), sum);
    if (chessSum) *chessSum = sum;
    return g;
}

// ---------------------------------------------------------------- table start

void PanelGame::onStart(bool isAnimationDone) {
    if (!isAnimationDone) return;
    // Step 1–2.
    if (Node* bg = node()->find("bg"))
        bg->setScale({1, UIadaptation::getOnly(engine()->screen()), 1});
    SetSafeArea(content());
    SetSafeArea(node()->find("quit"));
    SetSafeArea(node()->find("buttonPan"));
    // Step 3–5.
    initReady();
    AI::Init();
    std::string why;
    if (!init(&why)) {
        logError("the table cannot start: " + why);
        isDone = true;
        context().instance.App().OpenToast("关卡数据损坏");
        leaveTable();
        return;
    }
    // Step 6. The ad slots belong to the ad controller; the table only makes room.
    if (UIadaptation::getH_W(engine()->screen()) <= 1.7777778f)
        if (Node* r = node()->find("rejoin"); r && r->anchor()) {
            Anchor a = *r->anchor();
            a.offset = {0, 270};
            r->setAnchor(a);
            engine()->applyAnchors(r);
        }
}

void PanelGame::initReady() {
    Node* red = node()->find("content/players/red");
    Node* black = node()->find("content/players/black");
    if (red) red->setActive(false);
    if (black) black->setActive(false);
    onShowPlayer();
    for (const char* c : {"content/players/red/c", "content/players/black/c"})
        if (Node* n = node()->find(c))
            tween::rotateBy(n, -360, 2).setEase(Ease::Linear).setLoops(-1);
    if (Node* n = node()->find("content/players/black/c")) n->setActive(false);
    Node* difen = node()->find("content/players/difen");
    if (context().exchange.CanJuNum <= 0) {
        static const char* stakes[] = {"500", "1000", "1500", "3000"};
        int lv = context().exchange.Level;
        if (difen)
            difen->setTextValue(std::string("底分") +
                                (lv >= 1 && lv <= 4 ? stakes[lv - 1] : "500"));
        // The ready screen presents the opponent; until then both banners show at once.
        if (red) red->setActive(true);
        if (black) black->setActive(true);
        return;
    }
    if (red) red->setActive(true);
    if (black) {
        black->setActive(true);
        black->setSpriteName("head20");
        if (Node* t = black->find("title")) t->setSpriteName("rank7");
        if (Node* nm = black->find("name")) nm->setTextValue("世外高人");
    }
    int n = context().exchange.CanJuNum;
    std::string title = n <= 25   ? "经典棋局\n第" + Exchange::GetChineseWord(n)
                        : n <= 50 ? "怡情雅趣\n第" + Exchange::GetChineseWord(n - 25)
                        : n <= 75 ? "攻伐杀着\n第" + Exchange::GetChineseWord(n - 50)
                                  : "金戈铁马\n第" + Exchange::GetChineseWord(n - 75);
    if (difen) difen->setTextValue(title + "关");
}

// The player record arrives with the account; until then the banner shows a newcomer.
void PanelGame::onShowPlayer() {
    Node* red = node()->find("content/players/red");
    if (!red) return;
    red->setSpriteName("head1");
    if (Node* t = red->find("title")) t->setSpriteName(Exchange::GetPlayerRank(0));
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
    // After the end the back key leaves like "quit"; the resignation dialog comes with the
    // match screens.
    if (!isDone) return;
    context().audio.playButton(0);
    leaveTable();
}

// ---------------------------------------------------------------- taps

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
    // Step 1.
    if (isDone || isPlaying) return;
    // Step 2.
    Chess* T = item ? item->getBehaviour<Chess>() : nullptr;
    if (!T || T->info.state == 0) return;
    auto& audio = context().audio;
    Chess* C = current_chess ? current_chess->getBehaviour<Chess>() : nullptr;
    // Step 3.
    if (!C) {
        if (T->isBlank()) return;
        if (T->info.color != current_player) {
            audio.playError(0);
            return;
        }
        audio.playSelect(0);
        select(T);
        return;
    }
    // Step 4.
    if (T->info.color != C->info.color) {
        XQ::ChessGrid copy = copyBoard();
        if (!XQ::CheckStep(C->info, T->info, BoardArray, copy, BoardType, current_player)) {
            audio.playError(0);
            C->Shake(board_x, board_y, board_space);
            return;
        }
        if (T->info.name == ChessName::JIANG) {
            moveStep(C, T, false);
            current_chess = NodeRef();
            clearCanMoveDot();
            return;
        }
        XQ::BoardCoordMove m(C->info.coordinate, T->info.coordinate);
        if (XQ::CheckBeenJiang(current_player, BoardArray, copy, BoardType, m)) {
            audio.playDanger(0);
            C->Shake(board_x, board_y, board_space);
            context().instance.App().OpenToast("不能送将");
            return;
        }
        moveStep(C, T, false);
        current_chess = NodeRef();
        clearCanMoveDot();
        return;
    }
    // Step 5.
    audio.playSelect(0);
    C->Hold(false);
    if (T == C) {
        current_chess = NodeRef();
        clearCanMoveDot();
        return;
    }
    select(T);
}

// ---------------------------------------------------------------- moves

bool PanelGame::moveStep(Chess* current, Chess* target, bool isAI) {
    // Step 1.
    isPlaying = true;
    ChessName cn = current->info.name;
    // Step 2.
    clearStepPic(Player::RED);
    clearStepPic(Player::BLACK);
    onCreateStepPic(current, target, current->info.color);
    XQ::BoardCoord from = current->info.coordinate, to = target->info.coordinate;
    XQ::StepRecord rec;
    rec.activer = {current->info.color, current, current->info.Copy(),
                   current->info.Copy().SetBoardCoord(to)};
    bool capture = !target->isBlank();
    bool tookGeneral = false;
    if (!capture) {
        // Step 3.
        rec.passiver = {Player::NONE, target, target->info.Copy(),
                        target->info.Copy().SetBoardCoord(from)};
        stepRecords.push_back(rec);
        current->info.coordinate = to;
        target->info.coordinate = from;
    } else {
        // Step 4.
        tookGeneral = target->info.name == ChessName::JIANG;
        rec.passiver = {target->info.color, target, target->info.Copy(),
                        target->info.Copy().SetBoardCoord({-1, -1})};
        stepRecords.push_back(rec);
        XQ::ChessInfo blank;
        blank.name = ChessName::NONE;
        blank.color = Player::NONE;
        blank.coordinate = from;
        fillBoardBlank(blank);
        current->info.coordinate = to;
        target->info.state = 0;
    }
    // Step 5–6.
    setPos(target, nullptr, false, false);
    setPos(
        current,
        [this, isAI, capture, tookGeneral, cn](Chess* mover) {
            arrive(mover, isAI, capture, tookGeneral, cn);
        },
        true, false);
    // Step 7.
    clearCanDead();
    onShowCanDead();
    return true;
}

void PanelGame::arrive(Chess* mover, bool isAI, bool capture, bool tookGeneral, ChessName cn) {
    auto& audio = context().audio;
    if (capture)
        audio.playChi(0);
    else
        audio.playPut(0);
    mover->Hold(false);
    if (tookGeneral) {
        moverWins(isAI);
        return;
    }
    Player side = isAI ? XQ::Counter(current_player) : current_player;
    XQ::ChessGrid copy = copyBoard();
    XQ::BoardMap map = BoardArray;
    int type = BoardType;
    engine()->workers().run<XQ::EffectInfo>(
        node(), [side, copy, map, type, cn] { return XQ::GetTypes(side, copy, map, type, cn); },
        [this, capture, isAI](XQ::EffectInfo effect) {
            if (capture) effect.list.insert(effect.list.begin(), std::string(XQ::CHI));
            bool kill = effect.Kill;
            onAnim(effect.list, [this, kill, isAI] {
                if (kill)
                    moverWins(isAI);
                else
                    continueTurn(isAI);
            });
        });
}

void PanelGame::moverWins(bool isAI) {
    if (isAI)
        onDefeat("黑方胜");
    else
        onWin("红方胜");
}

void PanelGame::continueTurn(bool isAI) {
    if (isAI) {
        isPlaying = false;
        onSwitchPlayer();
        return;
    }
    getAIStep();
    onSwitchPlayer();
}

void PanelGame::getAIStep() {
    // Step 1. Black can take red's general: no search. The pause runs on the engine clock, so
    // no worker sits asleep for it.
    if (AIwinMove) {
        XQ::BoardCoordMove m = *AIwinMove;
        WaitForSeconds(kGeneralPause, [this, m] {
            Chess* from = chessAt(m.state_old.x, m.state_old.y);
            Chess* to = chessAt(m.state_new.x, m.state_new.y);
            if (from && to) moveStep(from, to, true);
        });
        return;
    }
    // Step 2.
    int chessSum = 0;
    XQ::ChessGrid copy = copyBoard(&chessSum);
    XQ::BoardMap map = BoardArray;
    int type = BoardType, lv = context().exchange.Level,
        steps = static_cast<int>(stepRecords.size());
    Player ai = XQ::Counter(current_player), man = current_player;
    auto t0 = std::chrono::steady_clock::now();
    engine()->workers().run<SearchResult>(
        node(),
        [=] {
            XQ::ChessGrid cis = copy;
            SearchResult r;
            r.moves = AI::GetStep(lv, ai, man, type, map, cis, chessSum, steps, false);
            r.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            r.num = AI::NUM;
            r.ot = AI::OT;
            r.stepSum = AI::StepSum;
            return r;
        },
        [this, chessSum](SearchResult r) {
            logInfo("用时：" + twoDecimals(r.seconds) + " 计算数：" + std::to_string(r.num) +
                    " 超时：" + (r.ot ? "True" : "False"));
            long perSecond = r.seconds > 0 ? std::lround(r.num / r.seconds) : 0;
            logInfo("棋子数：" + std::to_string(chessSum) + " 每秒计算：" +
                    std::to_string(perSecond));
            logInfo("排除情况：" + r.stepSum);
            logInfo("结果数：" + std::to_string(r.moves.size()));
            XQ::MoveList moves = std::move(r.moves);
            WaitForSeconds(kReplyPause, [this, moves] {
                if (moves.empty()) {
                    onWin("红方胜");
                    return;
                }
                std::uniform_int_distribution<size_t> pick(0, moves.size() - 1);
                const XQ::BoardCoordMove& m = moves[pick(rng())];
                Chess* from = chessAt(m.state_old.x, m.state_old.y);
                Chess* to = chessAt(m.state_new.x, m.state_new.y);
                if (from && to) moveStep(from, to, true);
            });
        });
}

void PanelGame::onSwitchPlayer() {
    Node* red = node()->find("content/players/red/c");
    Node* black = node()->find("content/players/black/c");
    if (red) red->setActive(false);
    if (black) black->setActive(false);
    if (Node* shown = isPlaying ? black : red) shown->setActive(true);
}

void PanelGame::onAnim(std::vector<std::string> names, std::function<void()> ac) {
    if (Node* card = panel_info.get())
        if (auto* p = card->getBehaviour<PanelBase>()) p->SetDestroy();
    Anim(std::move(names), std::move(ac));
}

void PanelGame::Anim(std::vector<std::string> names, std::function<void()> ac) {
    // Step 1.
    if (names.empty()) {
        if (ac) ac();
        return;
    }
    // Step 2–3.
    std::string name = names.front();
    names.erase(names.begin());
    WaitForSeconds(kOverlayPause, [this, name, names, ac] {
        PanelBase* p = nullptr;
        try {
            p = openPanel<PanelAnimation>(PanelAnimationInstantiate);
        } catch (const std::exception& ex) {
            logError(std::string("effect \"") + name + "\" not shown: " + ex.what());
        }
        if (!p) {
            Anim(names, ac);
            return;
        }
        NodeRef self = node();
        p->SetAgent([this, self, names, ac](PANEL_AGENT e) {
            if (e == PANEL_AGENT::DESTROY && self) Anim(names, ac);
        });
        p->SetArgument({{"name", name}});
    });
}

// ---------------------------------------------------------------- buttons and end

void PanelGame::onButtonDown(Node* item) {
    context().audio.playButton(0);
    if (!ToolString.empty()) {
        context().instance.App().OpenToast(ToolString);
        return;
    }
    if (isPlaying) {
        context().instance.App().OpenToast("对方正在走棋，请稍后");
        return;
    }
    // Undo, hint, restart, resignation and "rejoin" arrive with the tools and results screens.
    if (item && item->name() == "quit" && isDone) leaveTable();
}

void PanelGame::onButtonInfo(Node*) {
    if (isDone) return;
    clearSelection();
    context().audio.playButton(0);
    if (!engine()->templates().exists(PanelInfoInstantiate)) return;
    auto* p = openPanel<PanelBase>(PanelInfoInstantiate);
    if (!p) return;
    panel_info = p->node();
    p->SetAgent([this](PANEL_AGENT) { panel_info = NodeRef(); });
}

void PanelGame::onButtonPan(Node*) {
    context().audio.playButton(0);
    if (!engine()->templates().exists(PanelSpinInstantiate)) return;
    if (auto* p = openPanel<PanelBase>(PanelSpinInstantiate))
        p->SetAgent([this](PANEL_AGENT) { onShowPlayer(); });
}

void PanelGame::onWin(const std::string& t) {
    finish(t, true);
}

void PanelGame::onDefeat(const std::string& t) {
    finish(t, false);
}

// The results screens and the server report join here later; for now the table freezes and
// says who won.
void PanelGame::finish(const std::string& t, bool isWin) {
    if (Node* card = panel_info.get())
        if (auto* p = card->getBehaviour<PanelBase>()) p->SetDestroy();
    WaitForSeconds(kEndPause, [this, t, isWin] {
        isDone = true;
        isPlaying = false;
        result_ = t;
        auto& audio = context().audio;
        if (isWin)
            audio.playWin(0);
        else
            audio.playLose(0);
        if (Node* r = node()->find("result")) {
            if (Node* text = r->find("text")) text->setTextValue(t);
            r->setActive(true);
        }
        // The tools mean nothing any more; the way out takes their place.
        if (Node* b = node()->find("content/buttons")) b->setActive(false);
        if (Node* q = node()->find("quit")) q->setActive(true);
    });
}

// ---------------------------------------------------------------- registration

void registerTable(Engine& engine) {
    auto& b = engine.behaviours();
    b.add<PanelGame>("PanelGame");
    b.add<PanelAnimation>("PanelAnimation");
    b.add<Chess>("Chess");
    registerAudioBehaviours(b);
    engine.resources().addDir(engine.config().assetsDir / "levels");
    engine.scenes().add("game", "game");
}

}  // namespace xq
