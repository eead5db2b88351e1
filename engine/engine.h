// The engine: one tree of nodes and the services around it, stepped by one frame loop.
// Each frame: window events and queued scene load, input (taps, keys, app events), behaviour
// updates, the main-thread queue, timers, tweens, end-of-frame actions, render. Behaviours that
// became ready get their start() before any of that touches them, between every phase.
// Tests and scripts step it through Driver with a virtual clock; the game calls run().
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/audio.h"
#include "engine/fonts.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/remote_images.h"
#include "engine/renderer.h"
#include "engine/resources.h"
#include "engine/screen.h"
#include "engine/store.h"
#include "engine/templates.h"
#include "engine/text_metrics.h"
#include "engine/timers.h"
#include "engine/tween.h"
#include "engine/workers.h"

namespace xq {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, Auto };

struct EngineConfig {
    std::filesystem::path assetsDir = "assets";
    std::filesystem::path userDataDir = defaultUserDataDir();
    // Searched after assets/templates (tests add their own folder).
    std::vector<std::filesystem::path> templateDirs;
    Screen screen;
    std::string fontFile;  // empty: the "font" setting, then fontconfig
    double frameStep = 1.0 / 60.0;
    // Seconds from a fixed point, read by run() to pace frames and time its waits; empty: the
    // steady clock. Tests give a virtual one.
    std::function<double()> clock;
};

// Scene name → the template that builds it and the panel behaviour put on its root.
class SceneRegistry {
public:
    struct Entry {
        std::string templateName, panelType;
    };
    void add(const std::string& scene, std::string templateName, std::string panelType = "") {
        scenes_[scene] = {std::move(templateName), std::move(panelType)};
    }
    const Entry* find(const std::string& scene) const {
        auto it = scenes_.find(scene);
        return it == scenes_.end() ? nullptr : &it->second;
    }
    const std::map<std::string, Entry>& all() const { return scenes_; }

private:
    std::map<std::string, Entry> scenes_;
};

// What the game keeps for the life of one engine: its services above the engine. The engine
// owns it and drops it after the tree, so every node may use it to the last.
class EngineContext {
public:
    virtual ~EngineContext() = default;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The game's context; null until the game sets one.
    EngineContext* context() const { return context_.get(); }
    void setContext(std::unique_ptr<EngineContext> c) { context_ = std::move(c); }

    // --- tree
    Node* root() const { return root_.get(); }
    Node* find(std::string_view path) const { return root_->find(path); }
    Node* findByTag(const std::string& tag) const;

    // --- frames and time
    void step() { step(frameStep_); }
    void step(double dt);
    // Real-time loop until the quit event has been delivered: at the frame rate while
    // something moves, otherwise waiting (woken by any event) until the next timer is due.
    void run();
    // Seconds the loop may wait before the next frame: the frame step while something needs
    // frames (a tween, an animating behaviour, queued work or input, a scene load, a redraw),
    // else the time to the next timer, infinity when there is none.
    double idleWait() const;
    // The longest wait of run() without a frame (a safety net for a wake-up that never comes).
    static constexpr double kMaxIdleWait = 0.5;
    // Queues the quit event: the next frame delivers it to every listener (the account stores
    // its offline time), then the loop ends. A closed window takes the same road.
    void quit();
    // A quit is queued or delivered.
    bool quitRequested() const { return quit_ || quitQueued_; }
    // The quit event has been delivered; run() stops after this frame.
    bool quitDelivered() const { return quit_; }
    double time() const { return time_; }
    double frameStep() const { return frameStep_; }
    // The target frame rate; 0 or less keeps the current one.
    void setFrameRate(int fps) { frameStep_ = fps > 0 ? 1.0 / fps : frameStep_; }
    // Accepted for the phone builds; a desktop window keeps its shape.
    void setScreenOrientation(ScreenOrientation o) { orientation_ = o; }
    ScreenOrientation screenOrientation() const { return orientation_; }
    uint64_t frameCount() const { return frame_; }
    // The frame ends with a render only when something drawn changed since the last one (a
    // node's transform, look or activity, the tree, the screen) or a redraw was asked for (a
    // window exposed, a texture that arrived).
    // Asks for a frame drawn from scratch (no cached layer re-used).
    void requestRedraw() { redraw_ = true, ++fullRedraws_; }
    // The target lost what it showed (a window exposed or restored): the next frame is drawn
    // whole, from the cached layers of what has not changed.
    void requestWholeFrame() { redraw_ = true, ++wholeFrames_; }
    // A node's drawing changed: the next frame renders; the node is stamped with a new change
    // number so a renderer can tell what stayed the same since it last drew.
    uint64_t nodeChanged() { return redraw_ = true, ++changes_; }
    // The last change number handed out, and how many from-scratch frames were asked for.
    uint64_t changeCount() const { return changes_; }
    uint64_t fullRedrawCount() const { return fullRedraws_; }
    uint64_t wholeFrameCount() const { return wholeFrames_; }
    // Runs fn after this frame's tweens, unless owner dies first.
    void atEndOfFrame(Node* owner, std::function<void()> fn);

    // --- scenes: the load is queued and applied at the start of the next frame; every node
    // not marked persistent is destroyed then. False for an unknown scene name.
    bool loadScene(const std::string& name);
    // From a load's request until the pointer has rested kSceneSettle seconds on the new
    // scene, presses and keys are dropped (each dropped press restarts the rest), and a press
    // begun on the old scene taps nothing: a burst of clicks meant for one screen never lands
    // on the next.
    static constexpr double kSceneSettle = 0.25;
    bool inputSettling() const { return !pendingScene_.empty() || time_ < settleUntil_; }
    const std::string& sceneName() const { return sceneName_; }
    Node* sceneRoot() const { return sceneRoot_.get(); }

    // --- services
    TweenManager& tweens() { return tweens_; }
    Timers& timers() { return timers_; }
    MainQueue& mainQueue() { return mainQueue_; }
    Workers& workers() { return *workers_; }
    KeyValueStore& store();  // opened on first use: <user data>/store.sqlite3
    Resources& resources() { return resources_; }
    // Sprites named by an http(s) address; cached under <user data>/images.
    RemoteImages& remoteImages();
    Input& input() { return input_; }
    const Screen& screen() const { return screen_; }
    // Changes the screen (size, safe area) and re-places every anchored node.
    void setScreen(const Screen& s);
    Templates& templates() { return templates_; }
    BehaviourRegistry& behaviours() { return behaviours_; }
    SceneRegistry& scenes() { return scenes_; }
    Fonts& fonts() { return fonts_; }
    TextMetrics& textMetrics() { return textMetrics_; }
    Audio& audio() { return *audio_; }
    void setAudio(std::unique_ptr<Audio> a) {
        audio_ = a ? std::move(a) : std::make_unique<RecordingAudio>();
    }
    Renderer& renderer() { return *renderer_; }
    void setRenderer(std::unique_ptr<Renderer> r);
    const LayerOrder& layers() const { return layers_; }
    // drawOrder() of the tree, built again only after the tree changed (a node added, removed,
    // moved in it, turned on or off, or given another layer, sort order or depth).
    const std::vector<Node*>& drawOrder() const;
    // Index in drawOrder() of the topmost node the renderer paints opaquely over the whole
    // screen, 0 when there is none: what comes before it cannot be seen, so it is neither
    // drawn nor stepped into frames (its tweens still advance their time).
    size_t coverIndex() const;
    // n and every active node under it come before the cover in the drawing order.
    bool covered(const Node* n) const;
    const EngineConfig& config() const { return config_; }

    // The node a press at a world point hits (engine/input.h has the rules), or null.
    Node* hitAt(Vec2 world) const;
    // A press can hit n at all: it has a tap or drag handler, blocks input or scrolls.
    static bool takesHits(const Node* n);
    // The part of n's tap area a press can reach: inside every clipping viewport above it.
    static Rect reachableRect(const Node* n);
    // Delivers a tap at a world point at once, as a press and release there would. Returns the
    // node that took it.
    NodeRef dispatchTap(Vec2 world);
    // Places every anchored node under subtree from the screen and its anchor.
    void applyAnchors(Node* subtree);
    // Called for every application event while owner lives (behaviours also get onAppEvent).
    void onAppEvent(Node* owner, std::function<void(AppEvent)> fn);

    // --- used by Node
    void markStartsDirty() { startsDirty_ = true; }
    void bury(std::unique_ptr<Node> node) { graveyard_.push_back(std::move(node)); }
    void treeChanged() { ++treeChanges_; }
    // Calls start() on every behaviour that is ready for it.
    void runStarts();

private:
    void applySceneLoad();
    // Something changed that the next frame would show: a change at or above the cover, the
    // tree, the screen, or a frame asked for. False when every change lies under the cover.
    bool showsChange() const;
    void updateBehaviours(double dt);
    // Every behaviour of the active tree, in tree order, built again after the tree changed.
    const std::vector<std::pair<NodeRef, Behaviour*>>& activeBehaviours() const;
    void deliverAppEvent(AppEvent e);
    void dispatchPointer(const PointerEvent& e);
    void fireTap(Node* target);

    EngineConfig config_;
    // Declared before the tree: destroyed after it.
    std::unique_ptr<EngineContext> context_;
    std::unique_ptr<Node> root_;
    std::vector<std::unique_ptr<Node>> graveyard_;
    double time_ = 0, frameStep_;
    ScreenOrientation orientation_ = ScreenOrientation::Portrait;
    uint64_t frame_ = 0, changes_ = 0, fullRedraws_ = 0, wholeFrames_ = 0;
    // Tree changes so far, and the count each cache below was built at.
    uint64_t treeChanges_ = 1;
    mutable uint64_t orderBuilt_ = 0, behavioursBuilt_ = 0;
    mutable std::vector<Node*> order_;
    mutable std::vector<std::pair<NodeRef, Behaviour*>> active_;
    // The cover and the positions of the nodes under it, built again after any change.
    struct Cover {
        uint64_t tree = 0, changes = ~uint64_t{0}, full = ~uint64_t{0};
        size_t index = 0;
        std::unordered_set<const Node*> under;
    };
    mutable Cover cover_;
    // The counts the last rendered frame was drawn at.
    struct Drawn {
        uint64_t changes = 0, full = ~uint64_t{0}, whole = ~uint64_t{0}, tree = 0;
    };
    Drawn drawn_;
    bool walkingBehaviours_ = false;
    bool quit_ = false, quitQueued_ = false, startsDirty_ = false, redraw_ = true;
    std::string pendingScene_, sceneName_;
    double settleUntil_ = 0;
    NodeRef sceneRoot_;
    TweenManager tweens_;
    Timers timers_;
    MainQueue mainQueue_;
    std::unique_ptr<Workers> workers_;
    std::unique_ptr<KeyValueStore> store_;
    std::unique_ptr<RemoteImages> remoteImages_;
    Resources resources_;
    Input input_;
    Screen screen_;
    BehaviourRegistry behaviours_;
    Templates templates_;
    SceneRegistry scenes_;
    Fonts fonts_;
    TextMetrics textMetrics_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Audio> audio_ = std::make_unique<RecordingAudio>();
    LayerOrder layers_;
    struct EndOfFrame {
        NodeRef owner;
        std::function<void()> fn;
    };
    std::vector<EndOfFrame> endOfFrame_;
    struct AppListener {
        NodeRef owner;
        std::function<void(AppEvent)> fn;
    };
    std::vector<AppListener> appListeners_;
};

}  // namespace xq
