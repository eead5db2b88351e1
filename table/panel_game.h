// The game table: the panel of the game scene. It binds the game model to the scene: the grid
// of piece views, the player's taps, the moves with their animations and sounds, the tactic
// overlays, the computer's replies on a worker thread and the board feedback (move dots, step
// markers, threat rings, captured-piece trays). The model is the board and holds the turn; the
// board view shows it. Worker jobs get a copy of the model and touch no node; the model's phase
// keeps it to one at a time.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "account/user_info.h"
#include "shell/panel_base.h"
#include "table/board_geometry.h"
#include "table/board_view.h"
#include "table/chess.h"
#include "table/game_model.h"
#include "table/table_options.h"

namespace xq {

class PanelGame : public PanelBase, public BoardGeometry {
public:
    std::shared_ptr<TableOptions> options = std::make_shared<TableOptions>();

    // --- board fields (set by the scene template)
    NodeRef BoardObject;
    std::string DotInstantiate = "dot", StepInstantiate = "step", NumInstantiate = "num";
    std::string PanelAnimationInstantiate = "PanelAnimation";
    std::string PanelInfoInstantiate = "PanelInfo", PanelSpinInstantiate = "PanelSpin";
    std::string PanelBackInstantiate = "PanelBack", PanelReadyInstantiate = "PanelReady";

    // --- turn flow, read from the model's phase
    // The piece the player holds, or nullptr.
    Node* current_chess() const;
    // A move, the computer's answer, a tool or the end under way: taps wait.
    bool isPlaying() const;
    // The end is shown.
    bool isDone() const { return model_.phase() == GameModel::Phase::Over; }
    // What a button says while a tool runs ("" otherwise).
    std::string ToolString() const;
    std::optional<XQ::BoardCoordMove> AIwinMove() const { return model_.instantWin(); }
    NodeRef panel_info;

    GameModel& model() { return model_; }
    const GameModel& model() const { return model_; }

    void configure(const Props& props) override;
    void onStart(bool isAnimationDone) override;
    void onKeyCodeBack() override;
    void handlers(HandlerTable& t) override;

    // Tap handler of every piece and blank.
    void onClickChess(Node* item);
    bool moveStep(const XQ::BoardCoordMove& m, bool isAI);
    void getAIStep();
    void onSwitchPlayer();
    void onAnim(std::vector<std::string> names, std::function<void()> ac);
    void Anim(std::vector<std::string> names, std::function<void()> ac);
    // Tool and end-of-game buttons; dispatches on the item's name.
    void onButtonDown(Node* item);
    // The player's banner from the player record.
    void onShowPlayer();
    // The resignation dialog (the back key and "defeat" during a game).
    void onButtonBack();
    void onButtonInfo(Node* item);
    void onButtonPan(Node* item);
    // --- tools (table_tools.cpp)
    void onRetry();
    void moveStepRollBack(int k, std::function<void()> action);
    void onHint();
    void onRestart();
    // The count badges of the three tool buttons.
    void onShowTools();
    // Pays for a tool of kind t (a ConstantValue key) with a stored count or a video, then
    // runs op.
    void useTool(const std::string& t, std::function<void()> op);
    UserInfo& user();

    // Ends the game: the table freezes and says who won.
    void onWin(const std::string& t);
    void onDefeat(const std::string& t);
    // --- the end (table_end.cpp)
    // The summary view: the board shrinks between the banners and "rejoin", the result line
    // shows the move count, t and the time.
    void onDone(const std::string& t, bool isWin);
    // "rejoin" after the end: the next level, the same level again, or a new match.
    void onRejoin();
    // "quit" after the end: back to the selection screen of the mode, with an interstitial.
    void onQuit();
    std::string PanelDoneInstantiate = "PanelDone", PanelFreeInstantiate = "PanelFree";

    // --- set-up. False (with why) when the level file cannot be used; nothing is built then.
    bool init(std::string* why = nullptr);

    // --- board feedback (board_feedback.cpp)
    void clearCanMoveDot();
    void onShowCanMoveDot(XQ::BoardCoord current);
    void onCreateCanMoveDot(XQ::BoardCoord current, const XQ::CoordList& list_dot);
    void clearStepPic(XQ::Player player);
    void onCreateStepPic(const XQ::ChessInfo& current, const XQ::ChessInfo& target,
                         XQ::Player player);
    void clearCanDead();
    void onShowCanDead();
    void onCreateCanDead(XQ::BoardCoord current, const XQ::CoordList& list_dot, XQ::Player player);
    void refleshDead(XQ::Player color);
    void clearDead(XQ::Player color);

    // --- helpers
    Chess* chessAt(int x, int y) const { return view_.chessAt({x, y}); }
    const BoardView& view() const { return view_; }
    // The text shown when the game ends ("" while it runs).
    const std::string& resultText() const { return result_; }

private:
    void select(XQ::BoardCoord at);
    void clearSelection();
    void arrive(Chess* mover, bool isAI);
    void moverWins(bool isAI);
    void continueTurn(bool isAI);
    void playReply(const XQ::BoardCoordMove& m);
    void finish(const std::string& t, bool isWin);
    void leaveTable();
    void closeInfo();
    Node* content() const;

    void openReady();
    void rollBackOne(std::function<void()> next);
    void showHint(const XQ::BoardCoordMove& m);

    GameModel model_;
    BoardView view_;
    std::mt19937 replies_;
    std::string result_;
};

// Registers the table's behaviours and the "game" scene, and adds assets/levels to the text
// resources. Every table made from here on reads the options returned.
std::shared_ptr<TableOptions> registerTable(Engine& engine);

}  // namespace xq
