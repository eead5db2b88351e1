// The piece view: a behaviour on every square's node of the board, a piece or the blank of an
// empty square. It owns the square's record (info), which the table changes as pieces move, and
// draws it: resting, lifted when selected, raised while travelling, ringed when threatened.
// Piece nodes have the children "word", "shadow" and "light"; blanks have only their sprite.
#pragma once

#include <functional>

#include "engine/engine.h"
#include "rules/board.h"

namespace xq {

class Chess : public Behaviour, public XQ::IChessView {
public:
    XQ::ChessInfo info;

    const XQ::ChessInfo& Info() const override { return info; }

    // Stores info and draws it; a blank gets a faint random tint.
    void Init(const XQ::ChessInfo& i);
    // Selected look on or off.
    void Hold(bool isHold);
    // Draws the piece above the others (layer "l1") or back among them ("default").
    void Higher(bool isHighter);
    // The ring: colour 1 green, anything else red.
    void HightLight(bool isLight, int lightColor);
    // To target: at once, or raised and travelling at a fixed speed (a fixed 0.3 s when it is
    // taken back), then done. A jump never calls done.
    void Travel(Vec3 target, bool isAnim, bool isRollBack, std::function<void(Chess*)> done);
    // Back onto its square, then a short vertical punch: the tap was refused.
    void Shake(float board_x, float board_y, float board_space);

    bool isBlank() const { return info.color == XQ::Player::NONE; }

private:
    void setLayers(const char* layer);
};

}  // namespace xq
