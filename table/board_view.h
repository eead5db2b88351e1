// The board's nodes: which piece node (or blank) stands on each square of a game model's grid,
// and where captured pieces go. It keeps no position of its own: the model is the board, and
// the view plays each record of the model's history on the nodes, forwards (a move made, a step
// replayed) or back (a move taken back). Owned by the panel that shows the board.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "table/board_geometry.h"
#include "table/chess.h"
#include "table/game_model.h"

namespace xq {

class BoardView {
public:
    BoardGeometry geometry;
    NodeRef BoardObject;
    std::string ChessInstantiate = "chess", BlankInstantiate = "blank";
    // The tray a captured piece of a colour goes to; without one it is hidden where it stood.
    std::function<Node*(XQ::Player)> trayOf;
    // A tray gained or lost a piece.
    std::function<void(XQ::Player)> onTray;
    // Given to every piece and blank the view makes.
    std::function<void(Node*)> onTap;

    // Lays out model's grid: the pieces of order first, then a blank on every empty square.
    void build(const GameModel& model, const std::vector<XQ::BoardCoord>& order);
    // Destroys every node on the board; the trays are their owner's.
    void clear();

    Chess* chessAt(XQ::BoardCoord c) const;
    Node* nodeAt(XQ::BoardCoord c) const;
    // The square n stands on; none for a node off the board (a captured piece).
    std::optional<XQ::BoardCoord> squareOf(const Node* n) const;

    // Shows r, already made in the model: the mover travels to its square (then arrived), the
    // blank it leaves jumps to the origin, or a captured piece leaves for its tray and a new
    // blank fills the origin.
    void forward(const XQ::StepRecord& r, std::function<void(Chess*)> arrived);
    // Shows r taken back in the model: the mover travels home (then done), a captured piece
    // comes back from its tray (or reappears) and the blank of the origin goes.
    void back(const XQ::StepRecord& r, std::function<void()> done);

private:
    Chess* place(const std::string& templateName, const XQ::ChessInfo& info);
    // Puts chess on square at: at once, or travelling (a take-back at its own pace).
    void put(Chess* chess, XQ::BoardCoord at, std::function<void(Chess*)> done, bool isAnim,
             bool isRollBack);
    void capture(Chess* chess, XQ::BoardCoord at);

    std::array<std::array<NodeRef, XQ::maxY>, XQ::maxX> ChessArray;
    // The captured nodes of each colour in capture order, as the model's trays.
    std::vector<NodeRef> captured_[2];
};

}  // namespace xq
