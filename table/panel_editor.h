// The level editor, a developer scene of its own ("editor"; no menu opens it). Pieces are picked
// from two trays (red, black) or from the board and put down on a blank square; the remove
// control sends the held piece back to its home slot in its tray. Saving writes the board as the
// level "canju0" into the user data folder's Resources/ and tries it on the table.
// Tray pieces are numbered 1, 2, ... at start; a marker of the same name in the tray keeps each
// piece's home slot.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/panel_base.h"
#include "table/board_geometry.h"
#include "table/chess.h"
#include "table/table_options.h"

namespace xq {

class PanelEditor : public PanelBase, public BoardGeometry {
public:
    std::shared_ptr<TableOptions> options = std::make_shared<TableOptions>();

    // --- set by the scene template
    NodeRef BoardObject;
    std::string ChessInstantiate = "chess", BlankInstantiate = "blank";
    NodeRef red, black;
    // The piece picked up and not yet put down.
    NodeRef currentChess;

    void configure(const Props& props) override;
    void handlers(HandlerTable& t) override;
    void onStart(bool isAnimationDone) override;

    // The kind a piece's word sprite names ("chess_ma_red" is MA); NONE for anything else.
    static XQ::ChessName setName(const std::string& name);
    // Puts chess on the board at square at, in front of the blanks.
    void setPos(Chess* chess, XQ::BoardCoord at);
    // The square a piece or blank stands on; off the board for a piece in its tray.
    XQ::BoardCoord square(const Node* n) const;
    void onDown(Node* item);
    void onBoard(Node* item);
    // A piece dragged: picked up where the drag begins, it follows the finger and is put down
    // on the square it is let go over; let go off the board it goes back to its tray, over
    // another piece back where it came from.
    void onDrag(Node* item, DragPhase phase, Vec2 world);
    void onDel(Node* item);
    void onButtonSave(Node* item);

    // The pieces on the board in child order, each with its square.
    std::vector<XQ::ChessInfo> boardPieces() const;
    // Where the level is saved: the user data folder's Resources/canju0.json.
    std::string savePath() const;

private:
    void number();
    // Lays out "canju0" from its trays; a bad entry leaves the board empty and says why.
    void loadLevel();
    Node* homeSlot(Node* tray, const std::string& name) const;
    // The square under a world point, or an off-board coordinate.
    XQ::BoardCoord squareAt(Vec2 world) const;
    struct Lift {
        NodeRef parent;
        Vec3 position, scale;
    };
    Lift lift_;
    // The square of every piece on the board and of every blank.
    std::map<const Node*, XQ::BoardCoord> squares_;
    void toast(const std::string& text);
};

}  // namespace xq
