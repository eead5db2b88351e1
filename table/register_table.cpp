/*
 * Connects the names used in scenes to the code behind them. registerTable makes one TableOptions
 * object, hands it to five panels through addWithOptions and returns it, so the caller and those
 * panels share the same settings.
 */
#include "shell/app_context.h"
#include "shell/audio_manager.h"
#include "table/panel_animation.h"
#include "table/panel_done.h"
#include "table/panel_editor.h"
#include "table/panel_editor_steps.h"
#include "table/panel_game.h"
#include "table/panel_ready.h"
#include "table/panel_tools.h"

namespace xq {

namespace {

// A panel of the table that reads the options of its registration.
template <class P>
void addWithOptions(BehaviourRegistry& b, const char* name,
                    const std::shared_ptr<TableOptions>& options) {
    // The factory keeps a shared reference to the options, which therefore live as long as the
    // registration. Each panel it makes drops its own default object for the shared one before the
    // panel is handed out. P needs a public options member.
    b.add(name, [options] {
        auto p = std::make_unique<P>();
        p->options = options;
        return p;
    });
}

}  // namespace

std::shared_ptr<TableOptions> registerTable(Engine& engine) {
    auto options = std::make_shared<TableOptions>();
    auto& b = engine.behaviours();
    addWithOptions<PanelGame>(b, "PanelGame", options);
    addWithOptions<PanelTools>(b, "PanelTools", options);
    addWithOptions<PanelDone>(b, "PanelDone", options);
    addWithOptions<PanelReady>(b, "PanelReady", options);
    addWithOptions<PanelEditor>(b, "PanelEditor", options);
    // These behaviours are registered by type alone and get no shared options.
    b.add<PanelEditor_steps>("PanelEditor_steps");
    b.add<PanelAnimation>("PanelAnimation");
    b.add<Chess>("Chess");
    registerAudioBehaviours(b);
    engine.resources().addDir(engine.config().assetsDir / "levels");
    engine.resources().addDir(engine.config().assetsDir / "text");
    engine.scenes().add(AppContext::of(engine).sceneNames.GAME, "game");
    // The developer scenes: opened by name (--scene), never from a menu.
    engine.scenes().add("editor", "editor");
    engine.scenes().add("editor_steps", "editor_steps");
    return options;
}

}  // namespace xq
