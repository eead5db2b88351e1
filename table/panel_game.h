// The game table: the panel of the game scene. It owns the board of one game from set-up to
// result: the scene grid of piece views, the territory map, the player's taps, the moves with
// their animations and sounds, the tactic overlays, the computer's replies on a worker thread,
// and the board feedback (move dots, step markers, threat rings, captured-piece trays).
// Worker jobs get a copy of the board and touch no node; isPlaying keeps it to one at a time.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rules/board.h"
#include "shell/panel_base.h"
#include "table/chess.h"

namespace xq {

class PanelGame : public PanelBase {
public:
    // A level file: the pieces on the board, empty squares not listed.
    struct Entity {
        struct Zi {
            std::string c, n, pos;
        };
        std::vector<Zi> state;
    };
    // Reads a level file into entity; the error names what is wrong.
    static std::optional<std::string> ParseEntity(const std::string& text, Entity& entity);

    // Set by the level editor when it saves; every endgame then loads "canju0".
    static inline bool IsEditor = false;
    // The computer picks one of several equal replies (the opening list) at random; tests seed
    // the pick to make a game reproducible.
    static void SeedReplies(uint32_t seed);

    // --- board fields (set by the scene template)
    float board_space = -1.12f;
    float board_x = 4.48f;
    float board_y = 5.04f;
    std::array<std::array<NodeRef, XQ::maxY>, XQ::maxX> ChessArray;
    XQ::BoardMap BoardArray{};
    int BoardType = 2;
    NodeRef BoardObject;
    std::string ChessInstantiate = "chess", BlankInstantiate = "blank";
    std::string DotInstantiate = "dot", StepInstantiate = "step", NumInstantiate = "num";
    std::string PanelAnimationInstantiate = "PanelAnimation";
    std::string PanelInfoInstantiate = "PanelInfo", PanelSpinInstantiate = "PanelSpin";

    // --- turn flow
    XQ::Player current_player = XQ::Player::NONE;
    NodeRef current_chess;
    bool isPlaying = false;
    bool isDone = false;
    std::string ToolString;
    std::vector<XQ::StepRecord> stepRecords;
    std::optional<XQ::BoardCoordMove> AIwinMove;
    NodeRef panel_info;

    void configure(const Props& props) override;
    void onStart(bool isAnimationDone) override;
    void onKeyCodeBack() override;
    void handlers(HandlerTable& t) override;

    // Tap handler of every piece and blank.
    void onClickChess(Node* item);
    bool moveStep(Chess* current, Chess* target, bool isAI);
    void getAIStep();
    void onSwitchPlayer();
    void onAnim(std::vector<std::string> names, std::function<void()> ac);
    void Anim(std::vector<std::string> names, std::function<void()> ac);
    // Tool and end-of-game buttons; dispatches on the item's name.
    void onButtonDown(Node* item);
    void onButtonInfo(Node* item);
    void onButtonPan(Node* item);
    // Ends the game; the results screens take over from here later.
    void onWin(const std::string& t);
    void onDefeat(const std::string& t);

    // --- set-up. False (with why) when the level file cannot be used; nothing is built then.
    bool init(std::string* why = nullptr);
    void initBoard();
    void initChess(const std::string& name, const std::string& color, const std::string& pos);
    void initChess(XQ::Player color, const std::string& pos);
    void fillBoard(const XQ::ChessInfo& info);
    void fillBoardBlank(const XQ::ChessInfo& info);
    void setPos(Chess* chess, std::function<void(Chess*)> action, bool isAnim, bool isRollBack);

    // --- board feedback
    void clearCanMoveDot();
    void onShowCanMoveDot(Chess* current);
    void onCreateCanMoveDot(Chess* current, const XQ::CoordList& list_dot);
    void clearStepPic(XQ::Player player);
    void onCreateStepPic(const XQ::ChessInfo& current, const XQ::ChessInfo& target,
                         XQ::Player player);
    void onCreateStepPic(Chess* current, Chess* target, XQ::Player player);
    void clearCanDead();
    void onShowCanDead();
    void onCreateCanDead(Chess* current, const XQ::CoordList& list_dot, XQ::Player player,
                         const XQ::ChessGrid& cis);
    void refleshDead(XQ::Player color);
    void clearDead(XQ::Player color);

    // --- helpers
    Chess* chessAt(int x, int y) const;
    XQ::ChessViewGrid viewGrid() const;
    XQ::ChessGrid copyBoard(int* chessSum = nullptr) const;
    Vec3 squarePosition(XQ::BoardCoord c) const;
    // The text shown when the game ends ("" while it runs).
    const std::string& resultText() const { return result_; }

private:
    void initReady();
    void onShowPlayer();
    void select(Chess* t);
    void clearSelection();
    void arrive(Chess* mover, bool isAI, bool capture, bool tookGeneral, XQ::ChessName cn);
    void moverWins(bool isAI);
    void continueTurn(bool isAI);
    void finish(const std::string& t, bool isWin);
    void leaveTable();
    Node* content() const;

    std::string result_;
};

// Registers the table's behaviours and the "game" scene, and adds assets/levels to the text
// resources.
void registerTable(Engine& engine);

}  // namespace xq
