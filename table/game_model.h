// The game of one table without its view: the 9 x 10 grid of piece records, the side to move,
// the move history with make/undo, the captured-piece trays, the piece the player holds, what
// the table is doing (its phase), the end of the game and the computer's turn. It is the only
// board: the views read it. It never calls the view; each change answers what happened (the move
// made, the piece captured, the state that follows) and the view draws that. Red is the player at
// the table; the computer plays black.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rules/fen.h"

namespace xq {

// What a record of the history says.
XQ::BoardCoordMove MoveOf(const XQ::StepRecord& r);
bool IsCapture(const XQ::StepRecord& r);
bool TookGeneral(const XQ::StepRecord& r);

class GameModel {
public:
    // The computer's turn: not its move, its search running, its reply known but not yet played.
    enum class AiTurn { Waiting, Searching, Answered };
    // Why the player's move is refused.
    enum class Refusal { None, NotYourPiece, Illegal, ExposesGeneral };
    // What the table is doing: the player may move; a move is under way (a piece travelling,
    // the computer's answer); a move is being taken back; a hint is being found; the game is
    // decided and its end is about to be shown; the end is shown. Only PlayerToMove takes taps.
    enum class Phase { PlayerToMove, Moving, TakingBack, Hinting, Ending, Over };

    explicit GameModel(int BoardType = 2);

    // A new game on grid: red to move, no history, empty trays, nothing held, the computer
    // waiting.
    void reset(const XQ::ChessGrid& grid);
    // The standard opening of this orientation; order, when given, receives the squares of
    // its pieces side by side (left wing, right wing, centre file).
    XQ::ChessGrid opening(std::vector<XQ::BoardCoord>* order = nullptr) const;

    const XQ::ChessGrid& grid() const { return grid_; }
    const XQ::ChessInfo& at(XQ::BoardCoord c) const { return grid_[c.x][c.y]; }
    const XQ::BoardMap& territory() const { return map_; }
    int boardType() const { return boardType_; }
    // The player's side (red) and the computer's.
    XQ::Player player() const { return XQ::Player::RED; }
    XQ::Player computer() const { return XQ::Player::BLACK; }
    XQ::Player turn() const { return turn_; }
    int pieceCount() const;

    // Can the side to move make m? Illegal when the piece cannot go there, ExposesGeneral when
    // it can but the move is not one of the side's legal moves (rules/outcome.h).
    Refusal check(const XQ::BoardCoordMove& m) const;
    // Makes m without a legality test and passes the turn; a captured piece goes to its tray.
    // The record: activer the mover (state_new at the destination); passiver the blank that
    // trades places with it (colour NONE) or the captured piece (state_new at (-1, -1)).
    const XQ::StepRecord& make(const XQ::BoardCoordMove& m);
    // Takes back the last move: the mover returns, a captured piece leaves its tray for its
    // square, the turn goes back. Nothing when there is no move.
    std::optional<XQ::StepRecord> undo();
    // How many half-moves an undo of side's last move takes back: that move and whatever was
    // played after it (the computer's answer). 0 when side has not moved.
    int takeBackCount(XQ::Player side) const;
    // One record per half-move played, in order.
    const std::vector<XQ::StepRecord>& stepRecords() const { return history_; }
    // The pieces of colour captured so far, in capture order.
    const std::vector<XQ::ChessInfo>& tray(XQ::Player colour) const;

    // Has the side that made the last move won (the general taken, or the win rule)?
    bool lastMoveWins() const;
    // The effects the last move shows, in order: "chi" for a capture, then what it achieved
    // (rules/tactics.h). Searches a little: the table asks on a worker, on a copy.
    std::vector<std::string> lastMoveEffects() const;
    // A move of side that takes the other side's general, if one stands en prise.
    std::optional<XQ::BoardCoordMove> generalCapture(XQ::Player side) const;
    // The computer's win at once: its capture of the player's general, played without a search.
    std::optional<XQ::BoardCoordMove> instantWin() const { return generalCapture(computer()); }
    // The game ends with side the winner; nothing changes the board after that. The table then
    // shows the end (Ending) and closes (Over).
    void finish(XQ::Player winner) {
        winner_ = winner;
        phase_ = Phase::Ending;
    }
    bool over() const { return winner_.has_value(); }
    std::optional<XQ::Player> winner() const { return winner_; }

    Phase phase() const { return phase_; }
    void setPhase(Phase p) { phase_ = p; }

    // The square of the piece the player has picked up. A move made puts it down.
    std::optional<XQ::BoardCoord> selected() const { return selected_; }
    void select(XQ::BoardCoord c) { selected_ = c; }
    void deselect() { selected_.reset(); }

    AiTurn aiTurn() const { return aiTurn_; }
    void beginSearch() { aiTurn_ = AiTurn::Searching; }
    void answer() { aiTurn_ = AiTurn::Answered; }
    void endAiTurn() { aiTurn_ = AiTurn::Waiting; }

private:
    int boardType_;
    XQ::BoardMap map_;
    XQ::ChessGrid grid_;
    XQ::Player turn_ = XQ::Player::RED;
    std::vector<XQ::StepRecord> history_;
    std::vector<XQ::ChessInfo> trays_[2];
    std::optional<XQ::Player> winner_;
    AiTurn aiTurn_ = AiTurn::Waiting;
    Phase phase_ = Phase::PlayerToMove;
    std::optional<XQ::BoardCoord> selected_;
};

}  // namespace xq
