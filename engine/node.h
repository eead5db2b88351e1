// The scene tree. A Node owns its children and its behaviours; everything the renderer, the
// input and the panels need is a field of the node. Nodes are reached by path ("a/b/c") or by a
// weak NodeRef, which reads as dead once the node is destroyed.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/types.h"

namespace xq {

class Engine;
class Node;
class Props;

// Weak handle to a node. Copyable; answers nullptr / false once the node is destroyed.
class NodeRef {
public:
    NodeRef() = default;
    NodeRef(Node* node);  // NOLINT: implicit on purpose, a Node* is a fine NodeRef
    Node* get() const { return cell_ ? *cell_ : nullptr; }
    bool alive() const { return get() != nullptr; }
    // True when the handle once pointed at a node (alive or not).
    bool empty() const { return !cell_; }
    explicit operator bool() const { return alive(); }
    Node* operator->() const { return get(); }
    friend bool operator==(const NodeRef& a, const NodeRef& b) { return a.get() == b.get(); }

private:
    std::shared_ptr<Node*> cell_;
};

using TapHandler = std::function<void(Node*)>;
// A press on a node with a drag handler that moves beyond the tap slop: Begin at the press's
// point, Move at each point after, End at the release. No tap fires for it.
enum class DragPhase { Begin, Move, End };
using DragHandler = std::function<void(Node*, DragPhase, Vec2 world)>;

// Handler names a behaviour offers to the templates of the tree it owns.
class HandlerTable {
public:
    template <class T>
    void on(const std::string& name, T* self, void (T::*fn)(Node*)) {
        table_[name] = [self, fn](Node* n) { (self->*fn)(n); };
    }
    void on(const std::string& name, TapHandler fn) { table_[name] = std::move(fn); }
    const TapHandler* find(const std::string& name) const {
        auto it = table_.find(name);
        return it == table_.end() ? nullptr : &it->second;
    }

private:
    std::unordered_map<std::string, TapHandler> table_;
};

enum class AppEvent { Background, Foreground, Quit };

// A component attached to a node. Override only what is needed. Order of calls:
// configure (template fields) → awake → onEnable → start (once, in the frame's start pass,
// before the first update) → update every frame while active → onDisable / onDestroyed.
class Behaviour {
public:
    virtual ~Behaviour() = default;
    Node* node() const { return node_; }
    Engine* engine() const;
    bool started() const { return started_; }

    // Template fields of this behaviour (the JSON object naming its type). Errors go through
    // props.fail(), which names the template file and the node.
    virtual void configure(const Props& props);
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    // Runs on every frame the loop steps. A loop with nothing to do waits for an event (input,
    // a post to the main queue) or the next timer, so an update that polls state changed by
    // those still sees every change; one that moves something by itself says so in animating().
    virtual void update(double dt) { (void)dt; }
    // True while this behaviour changes something on its own each frame (coasting, playing):
    // the loop keeps stepping at the frame rate.
    virtual bool animating() const { return false; }
    // The node is being destroyed; its handles already read dead for everyone else.
    virtual void onDestroyed() {}
    virtual void onAppEvent(AppEvent event) { (void)event; }
    // A named notification (Node::sendMessage). Return true when handled.
    virtual bool onMessage(std::string_view name, const std::any& arg) {
        (void)name, (void)arg;
        return false;
    }
    // Handler names this behaviour offers to tap items at or below its node.
    virtual void handlers(HandlerTable& table) { (void)table; }
    // A copy for a cloned node (Node::clone), made before it is attached; nullptr: the clone
    // goes without this behaviour.
    virtual std::unique_ptr<Behaviour> clone() const { return nullptr; }

private:
    friend class Node;
    friend class Engine;
    Node* node_ = nullptr;
    bool started_ = false;
    bool enabledCalled_ = false;
};

enum class SpriteMode { Simple, Sliced };

// A sprite by name from the sprite book. A sliced sprite is stretched to the node's size (px).
struct Sprite {
    std::string name;
    SpriteMode mode = SpriteMode::Simple;
    // The point of the sprite placed at the node's position, (0, 0) its bottom left corner.
    Vec2 pivot{0.5f, 0.5f};
    // The part of its width drawn, from the left end (a progress bar grows with it).
    float fill = 1;
    // For a name that is an http(s) address: the sprite drawn until the image arrives, and
    // for good when it cannot be had (none: nothing is drawn meanwhile).
    std::string fallback;
    friend bool operator==(const Sprite&, const Sprite&) = default;
};

enum class TextAlign { Left, Center, Right };
// Sans for the UI, serif for the calligraphic piece characters.
enum class TextFace { Sans, Serif };

// A line of text. size is the font's pixel height at 100 px per unit.
struct Text {
    std::string value;
    float size = 40;
    TextAlign align = TextAlign::Center;
    Colour colour{};
    TextFace face = TextFace::Sans;
    friend bool operator==(const Text&, const Text&) = default;
};

// Pins a node to a screen edge with an offset in design pixels (1920 high, y up).
enum class AnchorEdge {
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight
};
struct Anchor {
    AnchorEdge edge = AnchorEdge::Center;
    Vec2 offset{};
};

class Node {
public:
    explicit Node(std::string name = "");
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // --- identity and tree
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    Node* parent() const { return parent_; }
    Engine* engine() const { return engine_; }
    size_t childCount() const { return children_.size(); }
    Node* child(size_t i) const { return children_[i].get(); }
    size_t siblingIndex() const;
    // Moves this node to position i among its siblings (the last place when i is past it); the
    // order decides which of two same-named children find() meets first, and the draw order.
    void setSiblingIndex(size_t i);
    Node* addChild(std::unique_ptr<Node> child);
    Node* addChild(std::string name) { return addChild(std::make_unique<Node>(std::move(name))); }
    // Moves this node under newParent; keepWorld keeps its world position and scale.
    void setParent(Node* newParent, bool keepWorld = false);
    // Walks children by exact name, level by level: "content/players/red".
    Node* find(std::string_view path) const;
    // Path from the top of the tree, e.g. "home/Content/btn".
    std::string path() const;
    NodeRef ref() { return NodeRef(this); }
    // Copies this live subtree (look, transform, texts, tap handlers, and the behaviours that
    // can clone themselves) under parent, or beside this node when parent is null.
    Node* clone(Node* parent = nullptr) const;

    // --- lifetime
    // Destroys the subtree: behaviours get onDestroyed, handles read dead at once, tweens and
    // timers owned by these nodes never run again. Memory is freed at the end of the frame.
    void destroy();
    bool destroyed() const { return destroyed_; }
    // A persistent node survives scene loads; it is moved to the top of the tree.
    void setPersistent(bool persistent);
    bool persistent() const { return persistent_; }

    // --- activity
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void setActive(bool active);

    // --- transform (local; rotation in degrees about z)
    Vec3 position() const { return position_; }
    void setPosition(Vec3 p) {
        if (p == position_) return;
        const bool depth = p.z != position_.z;  // z sorts the drawing order
        position_ = p;
        changed();
        if (depth) restructured();
    }
    Vec3 scale() const { return scale_; }
    void setScale(Vec3 s) {
        if (s == scale_) return;
        scale_ = s;
        changed();
    }
    void setScale(float s) { setScale(Vec3{s, s, s}); }
    float rotation() const { return rotation_; }
    void setRotation(float degrees) {
        if (degrees == rotation_) return;
        rotation_ = degrees;
        changed();
    }
    Affine localTransform() const;
    Affine worldTransform() const;
    // World position; z is the sum of the local z values up the tree.
    Vec3 worldPosition() const;
    // worldPosition().z without the transforms (the drawing order sorts on it every frame).
    float worldZ() const;
    void setWorldPosition(Vec3 p);
    Vec2 worldScale() const;

    // --- look
    Colour colour() const { return colour_; }
    void setColour(Colour c) {
        if (c == colour_) return;
        colour_ = c;
        changed();
    }
    float alpha() const { return colour_.a; }
    void setAlpha(float a) { setColour({colour_.r, colour_.g, colour_.b, a}); }
    const Sprite* sprite() const { return sprite_ ? &*sprite_ : nullptr; }
    void setSprite(std::optional<Sprite> s) {
        if (s == sprite_) return;
        sprite_ = std::move(s);
        changed();
    }
    void setSpriteName(std::string name);
    const Text* text() const { return text_ ? &*text_ : nullptr; }
    void setText(std::optional<Text> t) {
        if (t == text_) return;
        text_ = std::move(t);
        changed();
    }
    // Sets the string of the text, creating a default text when there is none.
    void setTextValue(std::string value);
    // Pixel size: the size of a sliced sprite and of the tap area.
    Vec2 size() const { return size_; }
    void setSize(Vec2 px) {
        if (px == size_) return;
        size_ = px;
        changed();
    }
    const std::string& layer() const { return layer_; }
    void setLayer(std::string layer) {
        if (layer == layer_) return;
        layer_ = std::move(layer);
        changed();
        restructured();
    }
    int sortOrder() const { return sortOrder_; }
    void setSortOrder(int order) {
        if (order == sortOrder_) return;
        sortOrder_ = order;
        changed();
        restructured();
    }
    const std::optional<Anchor>& anchor() const { return anchor_; }
    void setAnchor(std::optional<Anchor> a) { anchor_ = a; }

    // --- input
    const TapHandler& tapHandler() const { return tap_; }
    void setTapHandler(TapHandler fn) { tap_ = std::move(fn); }
    // The node follows drags itself (a piece dragged to a square); it takes them from any
    // scroll area above it.
    const DragHandler& dragHandler() const { return drag_; }
    void setDragHandler(DragHandler fn) { drag_ = std::move(fn); }
    // The handler name given by the template, bound when the template is instantiated.
    const std::string& tapName() const { return tapName_; }
    void setTapName(std::string name) { tapName_ = std::move(name); }
    // A node that is not interactable takes no tap and no drag, nor do the nodes below it; it
    // still draws as its fields say.
    bool interactable() const { return interactable_; }
    void setInteractable(bool b) { interactable_ = b; }
    bool interactableInHierarchy() const;
    bool blocksInput() const { return blocks_; }
    void setBlocksInput(bool b) { blocks_ = b; }
    // Hit area is the whole screen (a screen-wide tap item or a screen lock).
    bool screenWide() const { return screenWide_; }
    void setScreenWide(bool b) { screenWide_ = b; }
    // World rectangle of the tap area (size in px around the world position, rotation ignored).
    Rect hitRect() const;
    // Descendants draw only inside hitRect() (a scroll area's viewport).
    bool clipsChildren() const { return clip_; }
    void setClipsChildren(bool c) {
        if (c == clip_) return;
        clip_ = c;
        changed();
    }

    // --- behaviours
    Behaviour* addBehaviour(std::unique_ptr<Behaviour> b);
    template <class T, class... A>
    T* addBehaviour(A&&... args) {
        return static_cast<T*>(addBehaviour(std::make_unique<T>(std::forward<A>(args)...)));
    }
    template <class T>
    T* getBehaviour() const {
        for (auto& b : behaviours_)
            if (auto* t = dynamic_cast<T*>(b.get())) return t;
        return nullptr;
    }
    size_t behaviourCount() const { return behaviours_.size(); }
    Behaviour* behaviour(size_t i) const { return behaviours_[i].get(); }
    // Delivers a named notification to every behaviour; true when one handled it.
    bool sendMessage(std::string_view name, const std::any& arg = {});
    // The engine's change number of this node's last drawn change (0: none since it joined).
    // A node draws differently since change c when it or an ancestor has a stamp above c.
    uint64_t changeStamp() const { return changeStamp_; }
    bool changedSince(uint64_t c) const {
        for (const Node* n = this; n; n = n->parent_)
            if (n->changeStamp_ > c) return true;
        return false;
    }

private:
    friend class Engine;
    // Something drawn changed: the engine draws the next frame.
    void changed();
    // The drawing order or the behaviours walked each frame may have changed: the engine
    // builds them again.
    void restructured();
    void attachEngine(Engine* e);
    void markDestroyed();
    void propagateActive(bool wasActive);
    void enableBehaviours(bool enable);

    std::string name_, tag_;
    Node* parent_ = nullptr;
    Engine* engine_ = nullptr;
    uint64_t changeStamp_ = 0;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Behaviour>> behaviours_;
    std::shared_ptr<Node*> cell_;
    bool destroyed_ = false, persistent_ = false, active_ = true;
    Vec3 position_{}, scale_{1, 1, 1};
    float rotation_ = 0;
    Colour colour_{};
    std::optional<Sprite> sprite_;
    std::optional<Text> text_;
    Vec2 size_{};
    std::string layer_ = "default";
    int sortOrder_ = 0;
    std::optional<Anchor> anchor_;
    TapHandler tap_;
    DragHandler drag_;
    std::string tapName_;
    bool blocks_ = false, screenWide_ = false, clip_ = false, interactable_ = true;

    friend class NodeRef;
};

}  // namespace xq
