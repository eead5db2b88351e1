/*
 * Maintains the scene tree, in which a parent owns its children and a node owns its behaviours.
 * Changes report to the engine in two ways: changed() for what is drawn, restructured() for the
 * shape of the tree. Operations that may alter activity read the old state first and pass it to
 * propagateActive(), which calls onEnable or onDisable down the branch. Destruction marks the
 * whole branch and cuts its references before ownership leaves the tree. World values are not
 * cached but computed by walking up the parents.
 */
#include "engine/node.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/templates.h"

namespace xq {

// Takes the node's cell, whose pointer is nulled when the node is destroyed, so a reference can
// tell that its node is gone.
NodeRef::NodeRef(Node* node) : cell_(node ? node->cell_ : nullptr) {}

Engine* Behaviour::engine() const {
    return node_ ? node_->engine() : nullptr;
}
void Behaviour::configure(const Props& props) {
    (void)props;
}

Node::Node(std::string name) : name_(std::move(name)), cell_(std::make_shared<Node*>(this)) {}

Node::~Node() {
    *cell_ = nullptr;
    // Children first, so a behaviour never outlives the nodes below it.
    children_.clear();
    behaviours_.clear();
}

size_t Node::siblingIndex() const {
    if (!parent_) return 0;
    for (size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i].get() == this) return i;
    return 0;
}

Node* Node::addChild(std::unique_ptr<Node> child) {
    Node* c = child.get();
    // Read while the child still stands alone, when only its own flag counts. An active child put
    // under an inactive parent thus goes from true to false and gets its onDisable calls.
    bool wasActive = c->activeInHierarchy();
    c->parent_ = this;
    children_.push_back(std::move(child));
    // Has to precede changed() and restructured(), which do nothing without an engine.
    c->attachEngine(engine_);
    // The new subtree is what changed; the parent draws as before.
    c->changed();
    c->restructured();
    c->propagateActive(wasActive);
    return c;
}

void Node::setParent(Node* newParent, bool keepWorld) {
    if (!newParent || newParent == parent_) return;
    Vec3 wp = worldPosition();
    Vec2 ws = worldScale();
    std::unique_ptr<Node> self;
    if (parent_) {
        auto& sib = parent_->children_;
        auto it = std::find_if(sib.begin(), sib.end(), [&](auto& p) { return p.get() == this; });
        self = std::move(*it);
        sib.erase(it);
        parent_ = nullptr;
    } else {
        return;  // a detached root is owned by its creator; it cannot give itself away
    }
    newParent->addChild(std::move(self));
    if (keepWorld) {
        setWorldPosition(wp);
        // The local scale is the old world scale divided by the new parent's: 2 under a parent of
        // 4 becomes 0.5. A parent scale of zero leaves the local scale alone. Rotation is not
        // adjusted.
        Vec2 ps = newParent->worldScale();
        if (ps.x != 0 && ps.y != 0) setScale(Vec3{ws.x / ps.x, ws.y / ps.y, scale_.z});
    }
}

void Node::setSiblingIndex(size_t i) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [&](auto& p) { return p.get() == this; });
    size_t from = static_cast<size_t>(it - sib.begin());
    std::unique_ptr<Node> self = std::move(*it);
    sib.erase(it);
    // The index counts the siblings without this node. In A, B, C, moving A to 1 gives B, A, C;
    // moving it to 9 is cut to 2 and gives B, C, A.
    size_t to = std::min(i, sib.size());
    sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(to), std::move(self));
    if (to == from) return;
    // Drawn above or below its siblings now: where it overlaps them looks different.
    changed();
    restructured();
}

// Goes down one name at a time, taking the first child that matches. Empty parts are skipped, so
// "/a//b" equals "a/b", and an empty path returns the node itself.
Node* Node::find(std::string_view path) const {
    const Node* at = this;
    while (!path.empty() && at) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Node* next = nullptr;
        for (auto& c : at->children_)
            if (c->name_ == part) {
                next = c.get();
                break;
            }
        at = next;
    }
    return const_cast<Node*>(at);
}

std::string Node::path() const {
    std::vector<const Node*> chain;
    for (const Node* n = this; n; n = n->parent_) {
        // The engine's root is left out, so the result can be passed to find() on the root; the
        // root's own path is "".
        if (n->engine_ && n->engine_->root() == n) break;
        chain.push_back(n);
    }
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!out.empty()) out += '/';
        out += (*it)->name_;
    }
    return out;
}

void Node::markDestroyed() {
    if (destroyed_) return;
    // Set before the callbacks, so a destroy() from inside one returns at once. The node's cell is
    // cleared only after its own callbacks, which can therefore still use references to it.
    destroyed_ = true;
    for (size_t i = 0; i < behaviours_.size(); ++i) {
        Behaviour* b = behaviours_[i].get();
        if (b->enabledCalled_) {
            b->enabledCalled_ = false;
            b->onDisable();
        }
        b->onDestroyed();
    }
    *cell_ = nullptr;
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->markDestroyed();
}

void Node::destroy() {
    if (destroyed_) return;
    if (engine_ && engine_->root() == this) return;  // the tree's root lives as long as its engine
    // Reported before the marking, since a destroyed node no longer counts as active.
    if (engine_ && activeInHierarchy()) engine_->nodeChanged();
    restructured();
    markDestroyed();
    // A detached root is only marked; its memory stays with whoever created it.
    if (!parent_) return;
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [&](auto& p) { return p.get() == this; });
    std::unique_ptr<Node> self = std::move(*it);
    sib.erase(it);
    parent_ = nullptr;
    if (engine_) engine_->bury(std::move(self));
    // else: self goes out of scope here; nothing below touches members
}

// Moves the node directly below the root, keeping its world position. Without an engine only the
// flag is set, and clearing the flag moves nothing back.
void Node::setPersistent(bool persistent) {
    persistent_ = persistent;
    if (persistent && engine_ && parent_ && parent_ != engine_->root())
        setParent(engine_->root(), true);
}

bool Node::activeInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->active_) return false;
    // Checking this node alone is enough, because markDestroyed() marks the whole branch.
    return !destroyed_;
}

// The first node is visited whatever its own flag says: when it is switched off the flag is
// already false, yet its behaviours need onDisable. Descendants that are off themselves are
// skipped with their branches, as their state does not change.
static void cascade(Node* n, bool enable, bool first, void (*fn)(Node*, bool)) {
    if (!first && !n->activeSelf()) return;
    fn(n, enable);
    for (size_t i = 0; i < n->childCount(); ++i) cascade(n->child(i), enable, false, fn);
}

void Node::propagateActive(bool wasActive) {
    bool now = activeInHierarchy();
    if (now != wasActive) cascade(this, now, true, [](Node* n, bool e) { n->enableBehaviours(e); });
    if (now && engine_) engine_->markStartsDirty();
}

void Node::enableBehaviours(bool enable) {
    for (size_t i = 0; i < behaviours_.size(); ++i) {
        Behaviour* b = behaviours_[i].get();
        // enabledCalled_ pairs the calls: no second onEnable without an onDisable between.
        if (enable && !b->enabledCalled_) {
            b->enabledCalled_ = true;
            b->onEnable();
        } else if (!enable && b->enabledCalled_) {
            b->enabledCalled_ = false;
            b->onDisable();
        }
    }
}

void Node::setActive(bool active) {
    if (active == active_) return;
    bool was = activeInHierarchy();
    active_ = active;
    // Covers hiding: by now changed() sees an inactive node and would not report it as a visible
    // change.
    if (was && engine_) engine_->nodeChanged();
    changed();
    restructured();
    propagateActive(was);
}

void Node::attachEngine(Engine* e) {
    engine_ = e;
    for (auto& c : children_) c->attachEngine(e);
    if (e && !behaviours_.empty()) e->markStartsDirty();
}

Affine Node::localTransform() const {
    float r = rotation_ * 3.14159265358979f / 180.0f;
    float cs = std::cos(r), sn = std::sin(r);
    // Scale first, then rotation, then position. With 90 degrees and scale (2, 3) the first four
    // values are 0, 2, -3, 0, so the point (1, 0) lands at (0, 2) from the node's position.
    return {cs * scale_.x, sn * scale_.x, -sn * scale_.y, cs * scale_.y, position_.x, position_.y};
}

Affine Node::worldTransform() const {
    Affine m = localTransform();
    // The node's own transform is applied first, then each parent's, moving outwards.
    for (const Node* p = parent_; p; p = p->parent_) m = m.then(p->localTransform());
    return m;
}

Vec3 Node::worldPosition() const {
    Affine m = worldTransform();
    return {m.tx, m.ty, worldZ()};
}

float Node::worldZ() const {
    float z = 0;
    for (const Node* n = this; n; n = n->parent_) z += n->position_.z;
    return z;
}

void Node::setWorldPosition(Vec3 p) {
    if (!parent_) {
        setPosition(p);
        return;
    }
    Affine m = parent_->worldTransform();
    // Inverts the parent's transform. For a parent at (10, 0) with scale 2, det is 4 and world
    // (14, 6) gives local (2, 3). A parent flattened by a zero scale has no inverse, so x and y
    // become 0. Depth is a plain sum up the chain and is only subtracted.
    float det = m.a * m.d - m.b * m.c;
    float px = p.x - m.tx, py = p.y - m.ty;
    float lx = det != 0 ? (m.d * px - m.c * py) / det : 0;
    float ly = det != 0 ? (-m.b * px + m.a * py) / det : 0;
    setPosition({lx, ly, p.z - parent_->worldPosition().z});
}

Vec2 Node::worldScale() const {
    Vec2 s{1, 1};
    for (const Node* n = this; n; n = n->parent_) s = {s.x * n->scale_.x, s.y * n->scale_.y};
    return s;
}

void Node::setSpriteName(std::string name) {
    // An unchanged name returns early, so setting it every frame causes no redraw; a new one keeps
    // the sprite's other settings.
    if (sprite_ && sprite_->name == name) return;
    if (!sprite_) sprite_ = Sprite{};
    sprite_->name = std::move(name);
    changed();
}

void Node::setTextValue(std::string value) {
    if (text_ && text_->value == value) return;
    if (!text_) text_ = Text{};
    text_->value = std::move(value);
    changed();
}

void Node::changed() {
    if (!engine_) return;
    // A node out of the drawn tree changes nothing on screen, but keeps its stamp for later.
    if (activeInHierarchy())
        changeStamp_ = engine_->nodeChanged();
    else
        changeStamp_ = engine_->changeCount() + 1;
}

void Node::restructured() {
    if (engine_) engine_->treeChanged();
}

// An upright box centred on the node; rotation is ignored. At 100 pixels to the unit, 200 by 100
// pixels at (5, 5) and scale 1 starts at (4, 4.5) and measures 2 by 1. The absolute values keep
// mirrored nodes from getting a negative size.
Rect Node::hitRect() const {
    Vec3 p = worldPosition();
    Vec2 s = worldScale();
    float w = size_.x / kPixelsPerUnit * std::abs(s.x),
          h = size_.y / kPixelsPerUnit * std::abs(s.y);
    return {p.x - w / 2, p.y - h / 2, w, h};
}

bool Node::interactableInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->interactable_) return false;
    return true;
}

namespace {
// Copies field by field, without behaviours; a new Node field needs a line here or clones lose it.
std::unique_ptr<Node> copyTree(const Node& from) {
    auto to = std::make_unique<Node>(from.name());
    to->setTag(from.tag());
    to->setActive(from.activeSelf());
    to->setPosition(from.position());
    to->setScale(from.scale());
    to->setRotation(from.rotation());
    to->setColour(from.colour());
    if (from.sprite()) to->setSprite(*from.sprite());
    if (from.text()) to->setText(*from.text());
    to->setSize(from.size());
    to->setLayer(from.layer());
    to->setSortOrder(from.sortOrder());
    to->setAnchor(from.anchor());
    to->setTapHandler(from.tapHandler());
    to->setTapName(from.tapName());
    to->setBlocksInput(from.blocksInput());
    to->setScreenWide(from.screenWide());
    to->setClipsChildren(from.clipsChildren());
    to->setInteractable(from.interactable());
    for (size_t i = 0; i < from.childCount(); ++i) to->addChild(copyTree(*from.child(i)));
    return to;
}

// Pairs nodes by child index, relying on copyTree() having kept the order. Behaviours whose
// clone() returns null are left out.
void copyBehaviours(const Node& from, Node& to) {
    for (size_t i = 0; i < from.behaviourCount(); ++i)
        if (auto b = from.behaviour(i)->clone()) to.addBehaviour(std::move(b));
    for (size_t i = 0; i < from.childCount(); ++i) copyBehaviours(*from.child(i), *to.child(i));
}
}  // namespace

Node* Node::clone(Node* parent) const {
    if (!parent) parent = parent_;
    if (!parent) return nullptr;
    // Built detached and inactive, so the copied behaviours wake up on a complete tree.
    auto copy = copyTree(*this);
    bool active = copy->activeSelf();
    // While the copy is inactive, addBehaviour() calls awake() but not onEnable(). The setActive()
    // after attaching then enables the whole branch, with parent and engine in place.
    copy->setActive(false);
    copyBehaviours(*this, *copy);
    Node* out = parent->addChild(std::move(copy));
    out->setActive(active);
    return out;
}

Behaviour* Node::addBehaviour(std::unique_ptr<Behaviour> b) {
    Behaviour* raw = b.get();
    raw->node_ = this;
    behaviours_.push_back(std::move(b));
    restructured();
    raw->awake();
    // awake() may itself have activated the node and so triggered onEnable already; the flag
    // prevents a second call.
    if (activeInHierarchy() && !raw->enabledCalled_) {
        raw->enabledCalled_ = true;
        raw->onEnable();
    }
    if (engine_) engine_->markStartsDirty();
    return raw;
}

bool Node::sendMessage(std::string_view name, const std::any& arg) {
    NodeRef self(this);
    bool handled = false;
    for (size_t i = 0; i < behaviours_.size() && self.alive(); ++i)
        handled = behaviours_[i]->onMessage(name, arg) || handled;
    return handled;
}

}  // namespace xq
