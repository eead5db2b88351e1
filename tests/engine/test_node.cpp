/*
 * Checks how the node tree behaves: finding nodes, lifecycle calls, transforms, scene loads,
 * drawing order, cloning, frame animation and when a redraw happens. Tests of pure tree logic
 * build bare Nodes, while those that need time or behaviours go through a Driver or an Engine and
 * step frames. The line they keep drawing is between what takes effect at once, such as destroying
 * a node or switching it off, and what waits for a frame, such as start, update and a scene load
 * made through the engine.
 */
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <utility>

#include "engine/driver.h"
#include "engine/frame_animation.h"
#include "engine/scroll_area.h"
#include "tests/engine/engine_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

// Writes one word for each hook called, so a test can compare the whole order of calls as a list.
struct Lifecycle : Behaviour {
    std::vector<std::string>* log;
    explicit Lifecycle(std::vector<std::string>* l) : log(l) {}
    void awake() override { log->push_back("awake"); }
    void onEnable() override { log->push_back("enable"); }
    void onDisable() override { log->push_back("disable"); }
    void start() override { log->push_back("start"); }
    void update(double) override { log->push_back("update"); }
    void onDestroyed() override { log->push_back("destroyed"); }
};

TEST(Node, FindWalksNamesLevelByLevel) {
    Node root("root");
    Node* content = root.addChild("content");
    Node* players = content->addChild("players");
    Node* red = players->addChild("red");
    content->addChild("red");  // same name one level up must not be found by the deeper path
    // A path starts at the children of the node searched, so "players/red" is not found from the
    // root although such a pair exists deeper down. Names must match in full: "re" does not find
    // "red".
    struct Case {
        const char* path;
        Node* want;
    } cases[] = {{"content/players/red", red},       {"content/players", players},
                 {"content/red", content->child(1)}, {"players/red", nullptr},
                 {"content/players/re", nullptr},    {"", &root}};
    for (auto& c : cases) EXPECT_EQ(root.find(c.path), c.want) << c.path;
    // Unlike the paths find() takes, path() includes the name of the root.
    EXPECT_EQ(red->path(), "root/content/players/red");
}

TEST(Node, SiblingIndexDecidesWhichOfTwoNamesakesIsFound) {
    Node root("root");
    Node* slot = root.addChild("3");
    Node* other = root.addChild("4");
    Node* piece = root.addChild("3");
    EXPECT_EQ(root.find("3"), slot);
    // Moves piece from index 2 to slot's index 0. The order becomes piece, slot, other, so the
    // first "3" is now piece and slot is at 1.
    piece->setSiblingIndex(slot->siblingIndex());
    EXPECT_EQ(root.find("3"), piece);
    EXPECT_EQ(slot->siblingIndex(), 1u);
    other->setSiblingIndex(99);  // past the end: the last place
    EXPECT_EQ(root.child(2), other);
}

TEST(Node, DestroyKillsSubtreeHandlesTweensAndTimers) {
    Driver d(xqtest::testOptions());
    Engine& e = d.engine();
    Node* panel = e.root()->addChild("panel");
    Node* child = panel->addChild("child");
    Node* grandchild = child->addChild("grandchild");
    // Handles are taken for all three levels, since destroying the panel must be visible in its
    // descendants too and the plain pointers may not be used afterwards.
    NodeRef refs[] = {panel, child, grandchild};
    bool tweenDone = false, timerFired = false;
    tween::moveX(grandchild, 5, 1.0).onComplete([&] { tweenDone = true; });
    e.timers().after(child, 0.5, [&] { timerFired = true; });

    // Both the tween (1.0) and the timer (0.5) are under way but unfinished when the panel dies.
    d.advance(0.1);
    panel->destroy();
    // Checked before another frame runs: the handles die with the call itself.
    for (auto& r : refs) EXPECT_FALSE(r.alive());
    EXPECT_EQ(d.find("panel"), nullptr);
    // Goes past both due times, so flags that stay false mean cancelled and not merely late.
    d.advance(2.0);
    EXPECT_FALSE(tweenDone);
    EXPECT_FALSE(timerFired);
    // The entries are gone from both lists, not just silenced.
    EXPECT_EQ(e.tweens().size(), 0u);
    EXPECT_EQ(e.timers().size(), 0u);
}

TEST(Node, LifecycleOrderAndActiveFlags) {
    std::vector<std::string> log;  // outlives the driver, whose teardown still logs
    Driver d(xqtest::testOptions());
    Node* parent = d.engine().root()->addChild("parent");
    Node* n = parent->addChild("n");
    n->addBehaviour<Lifecycle>(&log);
    EXPECT_EQ(log, (std::vector<std::string>{"awake", "enable"}));  // start waits for the frame
    d.frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"awake", "enable", "start", "update"}));
    log.clear();
    // Switching the parent off reaches the child's behaviour as "disable", while the child's own
    // flag stays on.
    parent->setActive(false);
    EXPECT_FALSE(n->activeInHierarchy());
    EXPECT_TRUE(n->activeSelf());
    // Two frames pass without an "update" in the log, because the node is inactive in the tree.
    d.frames(2);
    parent->setActive(true);
    // No frame runs between switching on and destroying, so no "update" comes in between. An
    // enabled behaviour is disabled before it hears "destroyed".
    n->destroy();
    EXPECT_EQ(log, (std::vector<std::string>{"disable", "enable", "disable", "destroyed"}));
}

TEST(Node, StartWaitsUntilTheNodeIsActive) {
    std::vector<std::string> log;  // outlives the driver, whose teardown still logs
    Driver d(xqtest::testOptions());
    Node* n = d.engine().root()->addChild("n");
    n->setActive(false);
    n->addBehaviour<Lifecycle>(&log);
    d.frames(2);
    // Awake runs even on an inactive node; enable and start are held back.
    EXPECT_EQ(log, (std::vector<std::string>{"awake"}));
    n->setActive(true);
    // Start and the first update come in the same frame, in that order.
    d.frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"awake", "enable", "start", "update"}));
}

TEST(Node, WorldTransformComposesParents) {
    Node root("root");
    root.setPosition({1, 2, 3});
    root.setScale(2);
    Node* c = root.addChild("c");
    c->setPosition({0.5f, 0, -1});
    // x is 1 + 2 * 0.5 = 2 and y is 2 + 2 * 0 = 2. z is 3 - 1 = 2: the scale applies to the plane
    // and leaves depth alone.
    Vec3 w = c->worldPosition();
    EXPECT_FLOAT_EQ(w.x, 2.0f);
    EXPECT_FLOAT_EQ(w.y, 2.0f);
    EXPECT_FLOAT_EQ(w.z, 2.0f);
    // A positive angle turns counter-clockwise: the scaled offset (1, 0) becomes (0, 1), and
    // adding (1, 2) gives (1, 3).
    root.setRotation(90);
    w = c->worldPosition();
    EXPECT_NEAR(w.x, 1.0f, 1e-5);
    EXPECT_NEAR(w.y, 3.0f, 1e-5);
    // The parent's transform has to be undone to store this: the offset (3, 2), turned back and
    // halved, is a local (1, -1.5), with local depth -3.
    c->setWorldPosition({4, 4, 0});
    EXPECT_NEAR(c->worldPosition().x, 4.0f, 1e-5);
    EXPECT_NEAR(c->worldPosition().y, 4.0f, 1e-5);
    EXPECT_NEAR(c->worldPosition().z, 0.0f, 1e-5);
}

TEST(Node, PersistentNodesSurviveSceneLoads) {
    Driver d(xqtest::testOptions([](Engine& e) {
        e.scenes().add("a", "engine_scene_a");
        e.scenes().add("b", "engine_scene_b");
    }));
    ASSERT_TRUE(d.loadScene("a"));
    Node* kept = d.engine().templates().instantiate("engine_keeper");
    Node* deep = d.find("sceneA/label")->addChild("deep");
    deep->setPersistent(true);  // moves to the top so it can outlive its scene
    // A handle and not a pointer, because the node dies with its scene and is asked about
    // afterwards.
    NodeRef label = d.find("sceneA/label");
    ASSERT_TRUE(d.loadScene("b"));
    EXPECT_FALSE(label.alive());
    EXPECT_EQ(d.find("sceneA"), nullptr);
    ASSERT_NE(d.find("sceneB/label"), nullptr);
    EXPECT_EQ(d.find("keeper"), kept);
    // The same node is now found at the top level: it was moved out of the scene, not copied.
    EXPECT_EQ(d.find("deep"), deep);
    EXPECT_EQ(d.engine().sceneName(), "b");
}

TEST(Node, SceneLoadIsAppliedAtTheStartOfTheNextFrame) {
    Driver d(xqtest::testOptions([](Engine& e) {
        e.scenes().add("a", "engine_scene_a");
        e.scenes().add("b", "engine_scene_b");
    }));
    d.loadScene("a");
    // The engine's own call only queues the change, whereas the driver's leaves the new scene in
    // place when it returns. True means the name is known and the load accepted.
    EXPECT_TRUE(d.engine().loadScene("b"));
    EXPECT_NE(d.find("sceneA"), nullptr);  // still the old scene until the frame runs
    d.frames(1);
    EXPECT_EQ(d.find("sceneA"), nullptr);
    EXPECT_NE(d.find("sceneB"), nullptr);
    // An unknown scene name is refused at once.
    EXPECT_FALSE(d.engine().loadScene("nope"));
}

TEST(Node, DrawOrderByLayerOrderZAndTree) {
    Node root("root");
    Node* ui = root.addChild("ui");
    ui->setLayer("ui");
    Node* far = root.addChild("far");
    far->setPosition({0, 0, 5});
    Node* near = root.addChild("near");
    Node* tieA = root.addChild("tieA");
    Node* tieB = root.addChild("tieB");
    Node* l1 = root.addChild("l1");
    l1->setLayer("l1");
    Node* hidden = root.addChild("hidden");
    hidden->setActive(false);
    LayerOrder layers;
    // Layers come first, so l1 precedes ui although ui was added earlier. Within a layer the
    // larger z is drawn first, and equal depths keep tree order: near, tieA, tieB. Neither the
    // root nor the inactive node is listed.
    std::vector<Node*> want{far, near, tieA, tieB, l1, ui};
    EXPECT_EQ(drawOrder(&root, layers), want);
}

// The engine keeps the drawing order between frames: every change that moves a node in it
// (or in or out of it) shows at once, a change of look alone keeps it.
TEST(Node, TheEnginesDrawingOrderFollowsEveryChangeOfTheTree) {
    Driver d(xqtest::testOptions());
    Engine& e = d.engine();
    Node* a = e.root()->addChild("a");
    Node* b = e.root()->addChild("b");
    Node* c = a->addChild("c");
    Node* loose = nullptr;
    // The cases change one tree in turn and build on each other: the node added first is the one
    // destroyed later, and b is switched off before it is switched on.
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a child added", [&] { loose = b->addChild("d"); }},
        {"a look changed",
         [&] {
             a->setColour({1, 0, 0, 1});
         }},
        {"a depth changed",
         [&] {
             b->setPosition({0, 0, 2});
         }},
        {"a move on the plane",
         [&] {
             c->setPosition({1, 1, 0});
         }},
        {"a sort order", [&] { c->setSortOrder(-1); }},
        {"a layer", [&] { a->setLayer("ui"); }},
        {"a sibling index", [&] { b->setSiblingIndex(0); }},
        {"a new parent", [&] { c->setParent(b); }},
        {"turned off", [&] { b->setActive(false); }},
        {"turned on", [&] { b->setActive(true); }},
        {"destroyed", [&] { loose->destroy(); }},
        {"a subtree cloned", [&] { b->clone(); }},
    };
    // The free function works out the order from the tree given to it and serves as the reference
    // for the one the engine keeps.
    EXPECT_EQ(e.drawOrder(), drawOrder(e.root(), e.layers()));
    for (auto& k : cases) {
        k.change();
        // Compared before a frame runs, so a kept order that was refreshed only by stepping would
        // fail here.
        EXPECT_EQ(e.drawOrder(), drawOrder(e.root(), e.layers())) << k.what;
        // A frame between cases gives the engine the chance to settle, so the next change meets a
        // kept order and not one already marked stale.
        d.frames(1);
    }
}

// Updates run over the behaviours of the active tree as it stood when the frame's updates
// began; what an update adds, turns on or off, or destroys shows from the next frame on.
TEST(Node, UpdatesFollowTheTreeAsItChangesFromFrameToFrame) {
    struct Counter : Behaviour {
        int* updates;
        // Work for the next update alone, used to change the tree in the middle of a frame's
        // updates.
        std::function<void()> once;
        explicit Counter(int* u) : updates(u) {}
        void update(double) override {
            ++*updates;
            // Emptied before the call, so it runs once, and the local copy keeps the function
            // alive even if the call sets a new one.
            if (auto f = std::exchange(once, {})) f();
        }
    };
    Driver d(xqtest::testOptions());
    Node* root = d.engine().root();
    int first = 0, second = 0, third = 0;
    Node* a = root->addChild("a");
    Node* b = root->addChild("b");
    auto* ca = a->addBehaviour<Counter>(&first);
    b->addBehaviour<Counter>(&second);
    d.frames(1);
    EXPECT_EQ(std::make_pair(first, second), std::make_pair(1, 1));
    // a turns b off before b's turn: b is skipped this frame and the next.
    ca->once = [&] { b->setActive(false); };
    // Node a updates twice more (1 to 3), while b stays at 1.
    d.frames(2);
    EXPECT_EQ(std::make_pair(first, second), std::make_pair(3, 1));
    // a adds a node with a behaviour and turns b back on: both update from the next frame.
    ca->once = [&] {
        root->addChild("c")->addBehaviour<Counter>(&third);
        b->setActive(true);
    };
    d.frames(1);
    // In the frame that makes the changes a alone updates, although b is active again and c exists
    // by the end of it.
    EXPECT_EQ(std::make_tuple(first, second, third), std::make_tuple(4, 1, 0));
    d.frames(1);
    EXPECT_EQ(std::make_tuple(first, second, third), std::make_tuple(5, 2, 1));
    // a destroys b: b never updates again.
    ca->once = [&] { b->destroy(); };
    d.frames(2);
    // Two frames add 2 to a and to c. b stays at 2, and its removal during the updates does not
    // make c miss its turn.
    EXPECT_EQ(std::make_tuple(first, second, third), std::make_tuple(7, 2, 3));
}

TEST(Node, CloneCopiesALiveSubtreeWithItsLookTextsHandlersAndBehaviours) {
    Driver d(xqtest::testOptions([](Engine& e) { e.scenes().add("list", "engine_scroll"); }));
    d.loadScene("list");
    Node* row = d.find("list/scroll/content/item1");
    row->setTextValue("1");
    row->addChild("badge")->setSpriteName("gold");
    row->addBehaviour<FrameAnimation>()->play({"a", "b"}, 10, true);
    d.frames(1);

    // With no argument the copy goes under the same parent as the original.
    Node* copy = row->clone();
    // Needs a name of its own, or the path tapped below could mean the original.
    copy->setName("item1b");
    copy->setPosition({0, -0.5f, 0});  // over item2
    copy->setTextValue("2");
    EXPECT_EQ(copy->parent(), row->parent());
    EXPECT_EQ(row->text()->value, "1") << "the copy is its own";
    EXPECT_EQ(copy->sprite()->name, row->sprite()->name);
    EXPECT_EQ(copy->size(), row->size());
    ASSERT_NE(copy->find("badge"), nullptr);
    EXPECT_EQ(copy->find("badge")->sprite()->name, "gold");
    EXPECT_NE(copy->getBehaviour<FrameAnimation>(), nullptr);
    // The copy lies over item2 and comes later in the tree, so it takes the tap. The Clicker on
    // the list then records the copy's name, which shows that the handler was copied and is told
    // which node was tapped.
    EXPECT_TRUE(d.tap("list/scroll/content/item1b"));
    EXPECT_EQ(d.find("list")->getBehaviour<Clicker>()->clicked,
              (std::vector<std::string>{"item1b"}));

    // Under another parent, and a whole scroll area with its behaviour.
    Node* page = d.find("list/scroll")->clone(d.find("list"));
    auto* area = page->getBehaviour<ScrollArea>();
    ASSERT_NE(area, nullptr);
    // The cloned behaviour must work on the content inside its own subtree; had it kept the
    // original's, the wrong list would scroll.
    area->setOffset(2);
    EXPECT_EQ(page->find("content")->position().y, 2);
    EXPECT_EQ(d.find("list/scroll/content")->position().y, 0) << "the original does not move";
}

TEST(Node, FrameAnimationsStepAtTheirRateLoopingOrOnce) {
    Driver d(xqtest::testOptions());
    Node* n = d.engine().root()->addChild("fx");
    auto* loop = n->addBehaviour<FrameAnimation>();
    loop->play({"f0", "f1", "f2"}, 10, true);
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        // At 10 frames a second each one lasts 0.1. The first is already showing from play(), so
        // the samples begin with f1 and wrap to f0 at the third.
        d.advance(0.1);
        seen.push_back(n->sprite()->name);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"f1", "f2", "f0", "f1"}));

    Node* m = d.engine().root()->addChild("once");
    int done = 0;
    // At 5 frames a second g1 appears at 0.2 and has had its full time at 0.4. At 0.3 it is
    // showing but not done; at 0.5 the callback has run.
    m->addBehaviour<FrameAnimation>()->play({"g0", "g1"}, 5, false, [&] { ++done; });
    d.advance(0.3);
    EXPECT_EQ(m->sprite()->name, "g1");
    EXPECT_EQ(done, 0);
    d.advance(0.2);
    EXPECT_EQ(done, 1);
    // Another second passes without a second call.
    d.advance(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(m->sprite()->name, "g1") << "the last frame stays";
}

TEST(Node, FrameAnimationTemplateFields) {
    Driver d(xqtest::testOptions());
    Node* n = d.engine().templates().instantiate("engine_frames");
    d.frames(1);
    auto* fx = n->getBehaviour<FrameAnimation>();
    ASSERT_NE(fx, nullptr);
    // Nobody called play(): the frame list and the playing state come from the template.
    EXPECT_TRUE(fx->playing());
    EXPECT_EQ(fx->frames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(n->sprite()->name, "a");
    // Long enough for one change from "a" to "b".
    d.advance(0.25);
    EXPECT_EQ(n->sprite()->name, "b");
    EXPECT_FALSE(n->interactable()) << "\"interactable\": false";
}

// Counts the frames the engine asks it to draw.
struct CountingRenderer : Renderer {
    int frames = 0;
    void render(Engine&) override { ++frames; }
};

TEST(Node, FramesAreDrawnOnlyWhenSomethingDrawnChanged) {
    // A bare Engine is stepped by hand, so the draws can be counted against an exact number of
    // steps.
    Engine e;
    auto r = std::make_unique<CountingRenderer>();
    // Kept because the engine takes over the renderer on the next line.
    CountingRenderer* counter = r.get();
    e.setRenderer(std::move(r));
    Node* shown = e.root()->addChild("shown");
    // An inactive branch, used to show that changes outside the drawn tree cost no draw.
    Node* hidden = e.root()->addChild("hidden");
    hidden->setActive(false);
    Node* under = hidden->addChild("under");
    e.step();
    e.step();
    ASSERT_EQ(counter->frames, 1) << "the first frame, then nothing changed";

    // The number is the draws expected over two steps, so 1 means drawn once and then quiet again.
    // The order of the cases matters: "same position again" repeats the move before it, and "child
    // destroyed" removes the child added just before.
    struct Case {
        const char* what;
        std::function<void()> change;
        int frames;
    } cases[] = {
        {"nothing", [] {}, 0},
        {"move",
         [&] {
             shown->setPosition({1, 2, 0});
         },
         1},
        {"same position again",
         [&] {
             shown->setPosition({1, 2, 0});
         },
         0},
        {"scale", [&] { shown->setScale(2); }, 1},
        {"rotation", [&] { shown->setRotation(30); }, 1},
        {"alpha", [&] { shown->setAlpha(0.5f); }, 1},
        {"sprite", [&] { shown->setSpriteName("white"); }, 1},
        {"fill",
         [&] {
             shown->setSprite(Sprite{"white", SpriteMode::Simple, {0, 0.5f}, 0.5f});
         },
         1},
        {"text", [&] { shown->setTextValue("a"); }, 1},
        {"size",
         [&] {
             shown->setSize({10, 10});
         },
         1},
        {"layer", [&] { shown->setLayer("ui"); }, 1},
        {"under an inactive parent",
         [&] {
             // The node does change, but its parent is inactive, so there is nothing new to show.
             under->setPosition({3, 3, 0});
         },
         0},
        {"parent shown", [&] { hidden->setActive(true); }, 1},
        {"parent hidden", [&] { hidden->setActive(false); }, 1},
        {"child added", [&] { shown->addChild("new"); }, 1},
        {"child destroyed", [&] { shown->child(0)->destroy(); }, 1},
        {"sibling order", [&] { shown->setSiblingIndex(1); }, 1},
        {"same sibling order again", [&] { shown->setSiblingIndex(1); }, 0},
        {"screen size",
         [&] {
             Screen s = e.screen();
             s.setSize(600, 1000);
             e.setScreen(s);
         },
         1},
        {"asked for", [&] { e.requestRedraw(); }, 1},
    };
    for (auto& c : cases) {
        int before = counter->frames;
        c.change();
        // The second step would catch a change that keeps asking for frames after it has been
        // drawn.
        e.step();
        e.step();
        EXPECT_EQ(counter->frames - before, c.frames) << c.what;
    }
    // Ten steps fall well within this half second, so each of them must draw.
    tween::rotateBy(shown, 90, 0.5);
    int before = counter->frames;
    for (int i = 0; i < 10; ++i) e.step();
    EXPECT_EQ(counter->frames - before, 10) << "a running tween draws every frame";
    // Lets the tween on the visible node run out, so it cannot add draws to the next count.
    for (int i = 0; i < 30; ++i) e.step();
    // The parent was switched off again by the "parent hidden" case, so this tween turns a node
    // that is not drawn.
    tween::rotateBy(under, 90, 0.5);
    before = counter->frames;
    for (int i = 0; i < 60; ++i) e.step();
    EXPECT_EQ(counter->frames - before, 0) << "a tween out of the drawn tree draws nothing";
}
}  // namespace
}  // namespace xqtest
