// The piece view: a behaviour on every square's node of the board, a piece or the blank of an
// empty square. It knows only what it shows, its kind and colour, fixed when it is made; where
// it stands is the game model's (table/board_view.h maps squares to nodes). It draws the piece
// resting, lifted when selected, raised while travelling, ringed when threatened.
// Piece nodes have the children "word", "shadow" and "light"; blanks have only their sprite.
#pragma once

#include <functional>

#include "engine/engine.h"
#include "rules/board.h"

namespace xq {

class Chess : public Behaviour {
public:
    // Draws the piece of i; a blank gets a faint random tint.
    void Init(const XQ::ChessInfo& i);
    XQ::ChessName name() const { return name_; }
    XQ::Player color() const { return color_; }
    // Selected look on or off.
    void Hold(bool isHold);
    // Draws the piece above the others (layer "l1") or back among them ("default").
    void Higher(bool isHighter);
    // The ring: colour 1 green, anything else red.
    void HightLight(bool isLight, int lightColor);
    // To target: at once, or raised and travelling at a fixed speed (a fixed 0.3 s when it is
    // taken back), then done. A jump never calls done.
    void Travel(Vec3 target, bool isAnim, bool isRollBack, std::function<void(Chess*)> done);
    // Back onto its square (home), then a short vertical punch: the tap was refused.
    void Shake(Vec3 home);

    bool isBlank() const { return color_ == XQ::Player::NONE; }

private:
    void setLayers(const char* layer);
    XQ::ChessName name_ = XQ::ChessName::NONE;
    XQ::Player color_ = XQ::Player::NONE;
};

}  // namespace xq
