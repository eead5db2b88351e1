#include "shell/audio_manager.h"
#include "table/panel_animation.h"
#include "table/panel_done.h"
#include "table/panel_editor.h"
#include "table/panel_editor_steps.h"
#include "table/panel_game.h"
#include "table/panel_moves.h"
#include "table/panel_ready.h"
#include "table/panel_tools.h"

namespace xq {

std::shared_ptr<TableOptions> registerTable(Engine& engine) {
    auto options = std::make_shared<TableOptions>();
    auto& b = engine.behaviours();
    b.add("PanelGame", [options] {
        auto p = std::make_unique<PanelGame>();
        p->options = options;
        return p;
    });
    b.add("PanelTools", [options] {
        auto p = std::make_unique<PanelTools>();
        p->options = options;
        return p;
    });
    b.add("PanelDone", [options] {
        auto p = std::make_unique<PanelDone>();
        p->options = options;
        return p;
    });
    b.add("PanelReady", [options] {
        auto p = std::make_unique<PanelReady>();
        p->options = options;
        return p;
    });
    b.add("PanelEditor", [options] {
        auto p = std::make_unique<PanelEditor>();
        p->options = options;
        return p;
    });
    b.add<PanelEditor_steps>("PanelEditor_steps");
    b.add<PanelAnimation>("PanelAnimation");
    b.add<PanelMoves>("PanelMoves");
    b.add<Chess>("Chess");
    registerAudioBehaviours(b);
    engine.resources().addDir(engine.config().assetsDir / "levels");
    engine.resources().addDir(engine.config().assetsDir / "text");
    engine.scenes().add("game", "game");
    // The developer scenes: opened by name (--scene), never from a menu.
    engine.scenes().add("editor", "editor");
    engine.scenes().add("editor_steps", "editor_steps");
    return options;
}

}  // namespace xq
