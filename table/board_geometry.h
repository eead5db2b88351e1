// Where the board's squares lie: the three template fields every board panel reads, and the
// scale of a piece standing on a square. The signs of board_x, board_y and board_space decide
// on which screen edge red's back rank lies.
#pragma once

#include "engine/templates.h"
#include "engine/types.h"
#include "rules/board.h"

namespace xq {

struct BoardGeometry {
    static constexpr float kPieceScale = 1.45f;

    float board_space = -1.12f;
    float board_x = 4.48f;
    float board_y = 5.04f;

    void configureBoard(const Props& props) {
        board_space = props.getFloat("board_space", board_space);
        board_x = props.getFloat("board_x", board_x);
        board_y = props.getFloat("board_y", board_y);
    }

    // The square's local position in the board node; depth lets blanks lie behind pieces.
    Vec3 squarePosition(XQ::BoardCoord c, float depth = 0) const {
        return {board_x + board_space * c.x, board_y + board_space * c.y, depth};
    }
};

}  // namespace xq
