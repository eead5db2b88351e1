// AppContext: the game's process-wide services, one set per engine. It holds the app services
// (AppInstance: toast, switches, platform), the focus and back-key holder, the screen lock, the
// sound facade, the shared game values, and the button sound panels close with; the store,
// resources and audio device are the engine's own, reached through it. The engine owns the
// context (made on first use, dropped after the tree), so a fresh engine is a fresh app and
// nothing carries over from one to the next. Screens reach it through PanelBase::context(),
// other behaviours through AppContext::of(*engine()). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <random>

#include "engine/engine.h"
#include "engine/settings.h"
#include "shell/app_services.h"
#include "shell/audio_manager.h"
#include "shell/exchange.h"
#include "shell/key_monitor.h"

namespace xq {

class AdController;
class HostSession;

class AppContext : public EngineContext {
private:
    Engine& engine_;  // first: the services below are made with it

public:
    explicit AppContext(Engine& engine);
    ~AppContext() override;
    // The context of engine, made and handed to it on first use.
    static AppContext& of(Engine& engine);

    Engine& engine() const { return engine_; }
    KeyValueStore& store() const { return engine_.store(); }
    Resources& resources() const { return engine_.resources(); }

    AppInstance instance;
    keyMonitor keys;
    LockScreen locker;
    AudioManagerScript audio;
    Exchange exchange;
    SCENE_NAME sceneNames;
    // The web pages' addresses (the agreement and the privacy policies).
    HTTP_URL pages;
    // The settings of the run (server address, page addresses, development ids).
    Settings settings;
    // The host objects of the run, made by the app before the first scene and ended with the
    // context (which empties the bridge's and the ad controller's tables); null in tests that
    // run without a host.
    std::unique_ptr<HostSession> session;
    // The session's ad controller; null without a session.
    AdController* ads() const;
    // Played by PanelBase::closeWith; the audio node sets it when it starts.
    std::function<void()> buttonSound;
    // The bean counter of the screen on show: the screen that shows the balance names it, and
    // reward pop-ups fly their beans to it.
    NodeRef beanCounter;
    // The run's random source for what only looks random (the blanks' tints); seeded from the
    // OS, and a test may seed it again.
    std::mt19937 random{std::random_device{}()};
};

}  // namespace xq
