// The demo scene: the opening position with a lifted piece, a lit ring and a dialog. Shows the
// renderer, fonts and sounds working before the game table exists.
#pragma once

#include "engine/engine.h"

namespace xq {

// Taps on a board point write it into "demo/status"; the dialog's buttons close it; the back
// key opens it again, or closes it when open.
class PanelDemo : public Behaviour {
public:
    void update(double dt) override;
    void handlers(HandlerTable& t) override;
    void onCell(Node* cell);
    void onSure(Node* button);
    void onClose(Node* button);

private:
    void showDialog(bool show);
};

void registerDemoScene(Engine& engine);

}  // namespace xq
