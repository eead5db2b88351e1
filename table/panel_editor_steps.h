// The replay of a recorded game, a developer scene of its own ("editor_steps"; no menu opens
// it): the standard opening, then the moves of the text resource "steps" one by one, forwards
// with the step control and backwards with the back control, the last move marked on its two
// squares. The pieces move as recorded; no rule is applied. The model keeps the position, so a
// step from an empty square is refused, and names each move in Chinese notation.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "shell/panel_base.h"
#include "table/board_geometry.h"
#include "table/board_view.h"
#include "table/chess.h"
#include "table/game_model.h"

namespace xq {

class PanelEditor_steps : public PanelBase, public BoardGeometry {
public:
    // --- set by the scene template
    NodeRef BoardObject;
    std::string StepInstantiate = "step";

    XQ::BoardMap BoardArray{};
    int BoardType = 2;
    // Index of the next move to replay.
    int currentStep = 0;
    std::vector<std::string> steps;

    void configure(const Props& props) override;
    void handlers(HandlerTable& t) override;
    void onStart(bool isAnimationDone) override;

    // Replays steps[currentStep]; past the last step nothing happens. A malformed step changes
    // nothing and is toasted with its number and fault.
    void onButtonStep(Node* item);
    // Takes the last replayed step back; nothing before the first.
    void onButtonBack(Node* item);
    bool moveStep(const XQ::BoardCoordMove& m);

    Chess* chessAt(int x, int y) const { return view_.chessAt({x, y}); }
    const GameModel& model() const { return model_; }

private:
    void markStep(const XQ::BoardCoordMove& m, XQ::Player colour);
    void clearSteps();
    void showInfo();

    std::vector<std::string> moves_;  // the replayed steps in Chinese notation
    GameModel model_;
    BoardView view_;
};

}  // namespace xq
