/*
 * Runs the node tree: step() carries one frame from scene load and input through behaviours,
 * timers and tweens to the render, and run() repeats it in real time. Changes to nodes and the
 * tree raise counters; the draw order, the behaviour list and the cover are caches that compare
 * those counters with the ones they were built at and rebuild on demand. Callbacks may destroy
 * nodes in the middle of a frame, so queued work holds a NodeRef that is checked before use, and
 * buried nodes are freed only when the step ends.
 */
#include "engine/engine.h"

#include <algorithm>
#include <chrono>

#include "engine/frame_animation.h"
#include "engine/log.h"
#include "engine/scroll_area.h"
#include "engine/web_view.h"
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

namespace xq {

namespace {
std::vector<std::filesystem::path> templateDirs(const EngineConfig& c) {
    std::vector<std::filesystem::path> dirs{c.assetsDir / "templates"};
    dirs.insert(dirs.end(), c.templateDirs.begin(), c.templateDirs.end());
    return dirs;
}

void preorder(Node* n, const std::function<void(Node*)>& fn) {
    fn(n);
    for (size_t i = 0; i < n->childCount(); ++i) preorder(n->child(i), fn);
}
}  // namespace

// config_ is declared first and takes over the parameter, so the later initialisers must read
// config_, not the moved-from argument. A NullRenderer stands in until setRenderer() is called.
Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      root_(std::make_unique<Node>("")),
      frameStep_(config_.frameStep),
      workers_(std::make_unique<Workers>(mainQueue_)),
      resources_(config_.assetsDir, config_.userDataDir),
      screen_(config_.screen),
      templates_(*this, templateDirs(config_)),
      fonts_(config_.fontFile),
      textMetrics_(fonts_),
      renderer_(std::make_unique<NullRenderer>()) {
    root_->attachEngine(this);
    behaviours_.add<ScrollArea>("ScrollArea");
    behaviours_.add<WebView>("WebView");
    behaviours_.add<FrameAnimation>("FrameAnimation");
}

Engine::~Engine() {
    workers_.reset();  // joins running jobs before anything they might post to goes away
    remoteImages_.reset();
    while (root_->childCount() > 0) root_->child(root_->childCount() - 1)->destroy();
    // Nodes are freed inside this body, while the other services still exist; as members they are
    // destroyed only after it.
    graveyard_.clear();
    root_.reset();
}

// Depth first, in child order: the first match wins. The root itself is not tested, and inactive
// nodes are found too.
Node* Engine::findByTag(const std::string& tag) const {
    Node* found = nullptr;
    std::function<void(Node*)> walk = [&](Node* n) {
        for (size_t i = 0; i < n->childCount() && !found; ++i) {
            Node* c = n->child(i);
            if (c->tag() == tag) {
                found = c;
                return;
            }
            walk(c);
        }
    };
    walk(root_.get());
    return found;
}

KeyValueStore& Engine::store() {
    if (!store_) store_ = std::make_unique<KeyValueStore>(config_.userDataDir / "store.sqlite3");
    return *store_;
}

RemoteImages& Engine::remoteImages() {
    if (!remoteImages_)
        remoteImages_ = std::make_unique<RemoteImages>(*this, config_.userDataDir / "images");
    return *remoteImages_;
}

void Engine::setScreen(const Screen& s) {
    // Set before applyAnchors(), which reads the anchor points from screen_.
    screen_ = s;
    requestRedraw();
    applyAnchors(root_.get());
}

void Engine::setRenderer(std::unique_ptr<Renderer> r) {
    // A null renderer is replaced, so renderer_ can be dereferenced everywhere without a check.
    renderer_ = r ? std::move(r) : std::make_unique<NullRenderer>();
    requestRedraw();
}

void Engine::applyAnchors(Node* subtree) {
    if (!subtree) return;
    // Parents are placed before their children: moving a parent afterwards would carry an anchored
    // child away from its own place.
    preorder(subtree, [this](Node* n) {
        if (!n->anchor()) return;
        Vec2 p = screen_.anchorPoint(*n->anchor());
        n->setWorldPosition({p.x, p.y, n->worldPosition().z});
    });
}

void Engine::atEndOfFrame(Node* owner, std::function<void()> fn) {
    endOfFrame_.push_back({owner, std::move(fn)});
}

void Engine::onAppEvent(Node* owner, std::function<void(AppEvent)> fn) {
    appListeners_.push_back({owner, std::move(fn)});
}

bool Engine::loadScene(const std::string& name) {
    if (!scenes_.find(name)) {
        logError("engine: no scene named \"" + name + "\"");
        return false;
    }
    // Only the name is kept, so a second request before the next frame replaces the first. Input
    // counts as settling from this moment.
    pendingScene_ = name;
    return true;
}

void Engine::applySceneLoad() {
    if (pendingScene_.empty()) return;
    std::string name = std::move(pendingScene_);
    // Cleared before the scene is built, so a load requested during the building stays queued for
    // the next frame.
    pendingScene_.clear();
    const SceneRegistry::Entry* entry = scenes_.find(name);
    // Walked from the end, so a child that leaves the list does not shift the ones still to be
    // visited.
    for (size_t i = root_->childCount(); i-- > 0;) {
        Node* c = root_->child(i);
        if (!c->persistent()) c->destroy();
    }
    sceneName_ = name;
    Node* scene = templates_.instantiate(entry->templateName, root_.get(), [&](Node* r) {
        if (entry->panelType.empty()) return;
        auto panel = behaviours_.create(entry->panelType);
        if (!panel)
            throw TemplateError("scene \"" + name + "\": unknown panel type \"" + entry->panelType +
                                "\"");
        r->addBehaviour(std::move(panel));
    });
    sceneRoot_ = scene;
    // A scene applied at time 10.0 takes input from 10.25 on, unless a dropped press pushes that
    // back.
    settleUntil_ = time_ + kSceneSettle;
    // Forgets a press still held from the old scene, so its release cannot tap a node of the new
    // one.
    input_.press_ = {};
}

// Collects the behaviours first and starts them afterwards, because start() may change the tree
// being walked. Something added by a start sets startsDirty_ again and is picked up by the next
// pass. After 64 passes the flag stays set, so the remainder is left to a later call and
// idleWait() keeps the frames coming.
void Engine::runStarts() {
    for (int pass = 0; startsDirty_ && pass < 64; ++pass) {
        startsDirty_ = false;
        std::vector<std::pair<NodeRef, Behaviour*>> ready;
        std::function<void(Node*)> walk = [&](Node* n) {
            for (size_t i = 0; i < n->behaviourCount(); ++i)
                if (!n->behaviour(i)->started_) ready.emplace_back(n, n->behaviour(i));
            for (size_t i = 0; i < n->childCount(); ++i)
                if (n->child(i)->activeSelf()) walk(n->child(i));
        };
        walk(root_.get());
        for (auto& [ref, b] : ready) {
            if (!ref.alive() || !ref->activeInHierarchy() || b->started_) continue;
            // Marked before the call, so a runStarts() reached from inside start() does not start
            // it a second time.
            b->started_ = true;
            b->start();
        }
    }
}

const std::vector<Node*>& Engine::drawOrder() const {
    // treeChanges_ begins at 1 and orderBuilt_ at 0, so the first call always builds.
    if (orderBuilt_ != treeChanges_) {
        order_ = xq::drawOrder(root_.get(), layers_);
        orderBuilt_ = treeChanges_;
    }
    return order_;
}

// Finds the topmost covering node from the top of the order down, asking the renderer as little as
// possible. Index 0 means no cover, and a covering node at 0 needs no distinction since nothing
// lies below it.
size_t Engine::coverIndex() const {
    if (cover_.tree == treeChanges_ && cover_.changes == changes_ && cover_.full == fullRedraws_)
        return cover_.index;
    const auto& order = drawOrder();
    const auto covers = [&](size_t i) {
        return order[i]->sprite() && renderer_->coversScreen(const_cast<Engine&>(*this), *order[i]);
    };
    // After changes of nodes only, a node that did not change is what it was: none above the
    // cover is one. The changed ones above it are asked, and the cover itself; when it is
    // one no more, every node is asked again.
    const uint64_t since = cover_.changes;
    bool again =
        cover_.tree != treeChanges_ || cover_.full != fullRedraws_ ||
        cover_.index >= order.size() ||
        (cover_.index > 0 && order[cover_.index]->changedSince(since) && !covers(cover_.index));
    // Unless everything is asked again, the old cover stands until a changed node above it takes
    // over: with 10 nodes and the cover at 4, only 9 down to 5 are considered, and 4 stays if none
    // of them covers.
    size_t index = again ? 0 : cover_.index;
    for (size_t i = order.size(); i-- > (again ? 0 : cover_.index + 1);)
        if ((again || order[i]->changedSince(since)) && covers(i)) {
            index = i;
            break;
        }
    cover_.tree = treeChanges_, cover_.changes = changes_, cover_.full = fullRedraws_;
    // With the same tree and the same index the set of nodes underneath is the same too, so it is
    // kept.
    if (again || index != cover_.index) {
        cover_.index = index;
        cover_.under.clear();
        cover_.under.insert(order.begin(), order.begin() + static_cast<ptrdiff_t>(index));
    }
    return cover_.index;
}

// coverIndex() has to run first, as it refreshes the set looked up next. Inactive and destroyed
// children are skipped, while one active descendant above the cover makes the whole subtree count
// as visible.
bool Engine::covered(const Node* n) const {
    if (coverIndex() == 0 || !cover_.under.count(n)) return false;
    for (size_t i = 0; i < n->childCount(); ++i) {
        const Node* c = n->child(i);
        if (c->activeSelf() && !c->destroyed() && !covered(c)) return false;
    }
    return true;
}

bool Engine::showsChange() const {
    if (drawn_.full != fullRedraws_ || drawn_.whole != wholeFrames_ || drawn_.tree != treeChanges_)
        return true;
    const size_t cover = coverIndex();
    if (cover == 0) return true;
    const auto& order = drawOrder();
    // The cover itself is included. If the old cover stopped covering, it has changed and sits
    // above the new, lower one, so this loop finds it.
    for (size_t i = cover; i < order.size(); ++i)
        if (order[i]->changedSince(drawn_.changes)) return true;
    return false;
}

namespace {
void collectBehaviours(Node* n, std::vector<std::pair<NodeRef, Behaviour*>>& out) {
    for (size_t i = 0; i < n->behaviourCount(); ++i) out.emplace_back(n, n->behaviour(i));
    for (size_t i = 0; i < n->childCount(); ++i)
        if (n->child(i)->activeSelf()) collectBehaviours(n->child(i), out);
}
}  // namespace

const std::vector<std::pair<NodeRef, Behaviour*>>& Engine::activeBehaviours() const {
    // While updateBehaviours() walks active_, rebuilding would invalidate its iterators; a call
    // made during the walk gets the old list, and the stale count brings the rebuild afterwards.
    if (behavioursBuilt_ != treeChanges_ && !walkingBehaviours_) {
        active_.clear();
        collectBehaviours(root_.get(), active_);
        behavioursBuilt_ = treeChanges_;
    }
    return active_;
}

void Engine::updateBehaviours(double dt) {
    // The list as it stands when the updates begin; one that changes the tree has it built
    // again on the next call, not under this walk.
    const auto& all = activeBehaviours();
    // Resets the flag on leaving the scope, even by an exception; left on, it would stop the list
    // from ever being rebuilt.
    struct Walking {
        bool& on;
        explicit Walking(bool& b) : on(b) { on = true; }
        ~Walking() { on = false; }
    } walking(walkingBehaviours_);
    for (auto& [ref, b] : all)
        if (ref.alive() && b->started_ && ref->activeInHierarchy()) b->update(dt);
}

void Engine::quit() {
    if (quitRequested()) return;
    quitQueued_ = true;
    input_.appEvent(AppEvent::Quit);
}

// Goes to the behaviours of the active tree first, then to the registered listeners. Unlike an
// update, an event also reaches behaviours that have not been started.
void Engine::deliverAppEvent(AppEvent e) {
    // The window's close and the app's own quit may both arrive: the listeners hear one.
    if (quit_) return;
    std::vector<std::pair<NodeRef, Behaviour*>> all;
    std::function<void(Node*)> walk = [&](Node* n) {
        for (size_t i = 0; i < n->behaviourCount(); ++i) all.emplace_back(n, n->behaviour(i));
        for (size_t i = 0; i < n->childCount(); ++i)
            if (n->child(i)->activeSelf()) walk(n->child(i));
    };
    walk(root_.get());
    for (auto& [ref, b] : all)
        if (ref.alive()) b->onAppEvent(e);
    std::erase_if(appListeners_, [](const AppListener& l) { return !l.owner.alive(); });
    // A copy, because a listener may register another one and make the vector reallocate; the
    // newcomer hears the next event.
    auto listeners = appListeners_;
    for (auto& l : listeners)
        if (l.owner.alive()) l.fn(e);
    // Set last, so quitDelivered() is still false while the listeners handle the quit.
    if (e == AppEvent::Quit) quit_ = true;
}

void Engine::step(double dt) {
    ++frame_;
    // Time moves first, so every callback in this frame sees the new time.
    time_ += dt;
    timers_.now_ = time_;
    tweens_.setNow(time_);
    renderer_->pollEvents(*this);
    applySceneLoad();
    runStarts();

    // Emptied each step, so a key counts as down for one frame only.
    input_.down_.clear();
    while (!input_.events_.empty()) {
        AppEvent e = input_.events_.front();
        input_.events_.pop_front();
        deliverAppEvent(e);
    }
    while (!input_.keys_.empty()) {
        if (!inputSettling()) input_.down_.insert(input_.keys_.front());
        input_.keys_.pop_front();
    }
    while (!input_.pointer_.empty()) {
        PointerEvent p = input_.pointer_.front();
        input_.pointer_.pop_front();
        if (inputSettling()) {
            // A press at 10.2 moves the end of the rest from 10.25 to 10.45. With a load still
            // pending there is nothing to extend, since applySceneLoad() sets its own end.
            if (p.phase == PointerPhase::Down && pendingScene_.empty())
                settleUntil_ = time_ + kSceneSettle;
            continue;
        }
        // A handler that loads a scene here makes inputSettling() true, so the events left in the
        // queue are dropped. Starts run after each event, so the next one meets nodes that are
        // ready.
        dispatchPointer(p);
        runStarts();
    }
    runStarts();

    updateBehaviours(dt);
    runStarts();
    mainQueue_.drain();
    runStarts();
    timers_.step(time_);
    runStarts();
    tweens_.step(dt);
    runStarts();

    // Taken out before running: an action queued by one of these waits for the end of the next
    // frame.
    auto ends = std::move(endOfFrame_);
    endOfFrame_.clear();
    for (auto& e : ends)
        if (e.owner.alive()) e.fn();
    runStarts();

    if (redraw_) {
        // Cleared before rendering, so a redraw requested meanwhile is kept for the next frame.
        redraw_ = false;
        if (showsChange()) {
            renderer_->render(*this);
            // Recorded only after a real render. Changes hidden under a cover stay newer than
            // drawn_, so they still count once the cover is gone.
            drawn_ = {changes_, fullRedraws_, wholeFrames_, treeChanges_};
        }
    }
    // Waiting until here lets a node buried from its own callback outlive that callback.
    graveyard_.clear();
}

// Tweens on covered nodes do not hold the loop at the frame rate, but an animating behaviour does,
// covered or not.
double Engine::idleWait() const {
    if (!pendingScene_.empty() || startsDirty_ || redraw_ || !endOfFrame_.empty() ||
        mainQueue_.size() > 0 || input_.queued() ||
        tweens_.needsFrames([this](const Node* n) { return covered(n); }))
        return frameStep_;
    for (auto& [ref, b] : activeBehaviours())
        if (ref.alive() && b->animating()) return frameStep_;
    // A timer due in 0.2 seconds gives 0.2, one due in 0.005 gives a whole frame step, and
    // infinity passes through for run() to cap.
    return std::max(frameStep_, timers_.nextDue() - time_);
}

void Engine::run() {
    auto now = [this] {
        if (config_.clock) return config_.clock();
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    // A stall (debugger, suspended window) must not fast-forward the game; a wait the loop
    // chose itself is no stall.
    static constexpr double kMaxStall = 0.25;
#ifdef __EMSCRIPTEN__
    // The browser runs the frames, one a display refresh, and waits between them itself; the
    // loop is handed over and run() never returns (a hidden tab is a stall like any other).
    struct Loop {
        Engine* engine;
        std::function<double()> now;
        double last;
    };
    auto* loop = new Loop{this, now, now()};  // as long as the page
    emscripten_set_main_loop_arg(
        [](void* p) {
            auto* l = static_cast<Loop*>(p);
            const double start = l->now();
            // The limit is fixed here because this loop chooses no waits of its own; the lower
            // bound ignores a clock that steps back.
            l->engine->step(std::clamp(start - l->last, 0.0, kMaxStall));
            l->last = start;
            if (l->engine->quit_) emscripten_cancel_main_loop();
        },
        loop, 0, true);
#endif
    double last = now(), longest = kMaxStall;
    while (!quit_) {
        const double start = now();
        step(std::clamp(start - last, 0.0, longest));
        last = start;
        if (quit_) break;
        double idle = std::min(idleWait(), kMaxIdleWait);
        // After a chosen wait of 0.5 seconds the next step may cover up to 0.75; with the plain
        // limit of 0.25, timers would fall behind by the time slept.
        longest = kMaxStall + idle;
        // The long wait may be ended early by an event; the second one then fills up whatever
        // remains of the frame step.
        if (idle > frameStep_) renderer_->wait(*this, start + idle - now(), true);
        // Never faster than the frame rate, even when events keep arriving.
        renderer_->wait(*this, start + frameStep_ - now(), false);
    }
}

}  // namespace xq
