/*
 * Builds node trees from JSON files and wires up their behaviours and tap handlers.
 * Templates::instantiate() leads: load() finds and caches the parsed file, build() makes the nodes
 * depth first and collects the behaviours and persistent nodes, then the behaviours are created
 * and configured, taps are bound, and the finished tree moves from an inactive holder to its real
 * parent. Pending behaviours point into the cached JSON, so a cache entry must stay unchanged
 * while a tree is built. Content errors found while building pass through failAt(), which adds
 * file and node path.
 */
#include "engine/templates.h"

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/engine.h"

namespace xq {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

[[noreturn]] void failAt(const std::string& file, const std::string& path,
                         const std::string& what) {
    throw TemplateError(file + ": node \"" + path + "\": " + what);
}

float num(const json& j, const std::string& file, const std::string& path, const char* key) {
    if (!j.is_number()) failAt(file, path, std::string("\"") + key + "\" must be a number");
    return j.get<float>();
}

// lo and hi are both inclusive. Each element goes through num(), so a wrong element is reported
// under the same key as a wrong length.
std::vector<float> nums(const json& j, size_t lo, size_t hi, const std::string& file,
                        const std::string& path, const char* key) {
    if (!j.is_array() || j.size() < lo || j.size() > hi)
        failAt(file, path,
               std::string("\"") + key + "\" must be an array of " + std::to_string(lo) + " to " +
                   std::to_string(hi) + " numbers");
    std::vector<float> out;
    for (auto& v : j) out.push_back(num(v, file, path, key));
    return out;
}

// Hex pairs are divided by 255, so "#ff8000" gives 1, about 0.502 and 0, with alpha 1 because the
// fourth pair is absent. Array components are taken as they stand, without clamping.
Colour parseColour(const json& j, const std::string& file, const std::string& path) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // The digit search starts after the '#', and with the length fixed every pair is two hex
        // digits, so stoi below cannot throw.
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
            s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
            auto byte = [&](size_t i) { return std::stoi(s.substr(i, 2), nullptr, 16) / 255.0f; };
            return {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
        }
        failAt(file, path, "colour \"" + s + "\" is not #rrggbb or #rrggbbaa");
    }
    auto v = nums(j, 3, 4, file, path, "colour");
    return {v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.0f};
}

AnchorEdge parseEdge(const std::string& s, const std::string& file, const std::string& path) {
    static const std::map<std::string, AnchorEdge> edges{
        {"topLeft", AnchorEdge::TopLeft},        {"top", AnchorEdge::Top},
        {"topRight", AnchorEdge::TopRight},      {"left", AnchorEdge::Left},
        {"center", AnchorEdge::Center},          {"right", AnchorEdge::Right},
        {"bottomLeft", AnchorEdge::BottomLeft},  {"bottom", AnchorEdge::Bottom},
        {"bottomRight", AnchorEdge::BottomRight}};
    auto it = edges.find(s);
    if (it == edges.end()) failAt(file, path, "unknown anchor edge \"" + s + "\"");
    return it->second;
}

// A behaviour found by build() but not yet created. desc points into the JSON held by the template
// cache, and path is kept for error messages.
struct PendingBehaviour {
    Node* node;
    const json* desc;
    std::string path;
};

// Applies the fields that concern the node alone; active, persistent, behaviours and children are
// accepted here but handled by build(). Wrong types in the unchecked get calls throw
// json::exception, which build() turns into a TemplateError with the node's path.
void configureNode(Node* n, const json& j, const std::string& file, const std::string& path) {
    static const std::set<std::string> known{
        "name",       "pos",        "scale", "rot",         "colour",     "alpha",
        "sprite",     "size",       "text",  "layer",       "order",      "tag",
        "active",     "persistent", "tap",   "blocks",      "screenWide", "anchor",
        "behaviours", "children",   "clip",  "interactable"};
    // Refused before anything is applied, so a misspelt field is an error instead of being
    // ignored.
    for (auto& [key, value] : j.items())
        if (!known.count(key)) failAt(file, path, "unknown field \"" + key + "\"");
    if (j.contains("pos")) {
        auto v = nums(j["pos"], 2, 3, file, path, "pos");
        n->setPosition({v[0], v[1], v.size() == 3 ? v[2] : 0.0f});
    }
    if (j.contains("scale")) {
        if (j["scale"].is_number()) {
            n->setScale(j["scale"].get<float>());
        } else {
            auto v = nums(j["scale"], 2, 3, file, path, "scale");
            n->setScale(Vec3{v[0], v[1], v.size() == 3 ? v[2] : 1.0f});
        }
    }
    if (j.contains("rot")) n->setRotation(num(j["rot"], file, path, "rot"));
    if (j.contains("colour")) n->setColour(parseColour(j["colour"], file, path));
    if (j.contains("alpha")) n->setAlpha(num(j["alpha"], file, path, "alpha"));
    if (j.contains("sprite")) {
        const json& s = j["sprite"];
        Sprite sp;
        if (s.is_string()) {
            sp.name = s.get<std::string>();
        } else if (s.is_object() && s.contains("name") && s["name"].is_string()) {
            sp.name = s["name"].get<std::string>();
            std::string mode = s.value("mode", "simple");
            if (mode == "sliced")
                sp.mode = SpriteMode::Sliced;
            else if (mode != "simple")
                failAt(file, path, "sprite mode \"" + mode + "\" is not simple or sliced");
            if (s.contains("pivot")) {
                auto v = nums(s["pivot"], 2, 2, file, path, "sprite.pivot");
                sp.pivot = {v[0], v[1]};
            }
            if (s.contains("fill")) sp.fill = num(s["fill"], file, path, "sprite.fill");
            if (s.contains("fallback") && s["fallback"].is_string())
                sp.fallback = s["fallback"].get<std::string>();
        } else {
            failAt(file, path,
                   "\"sprite\" must be a name or {\"name\", \"mode\", \"pivot\", \"fill\"}");
        }
        n->setSprite(sp);
    }
    if (j.contains("size")) {
        auto v = nums(j["size"], 2, 2, file, path, "size");
        n->setSize({v[0], v[1]});
    }
    if (j.contains("text")) {
        const json& t = j["text"];
        Text tx;
        if (t.is_string()) {
            tx.value = t.get<std::string>();
        } else if (t.is_object()) {
            if (t.contains("value")) tx.value = t["value"].get<std::string>();
            if (t.contains("size")) tx.size = num(t["size"], file, path, "text.size");
            std::string align = t.value("align", "center");
            tx.align = align == "left"    ? TextAlign::Left
                       : align == "right" ? TextAlign::Right
                                          : TextAlign::Center;
            if (t.contains("colour")) tx.colour = parseColour(t["colour"], file, path);
            std::string face = t.value("face", "sans");
            if (face == "serif")
                tx.face = TextFace::Serif;
            else if (face != "sans")
                failAt(file, path, "text face \"" + face + "\" is not sans or serif");
        } else {
            failAt(file, path, "\"text\" must be a string or an object");
        }
        n->setText(tx);
    }
    if (j.contains("layer")) n->setLayer(j["layer"].get<std::string>());
    if (j.contains("order")) {
        // A fraction or a number past int would be converted out of range, not refused.
        const json& o = j["order"];
        if (!o.is_number_integer() || o.get<int64_t>() < std::numeric_limits<int>::min() ||
            o.get<int64_t>() > std::numeric_limits<int>::max())
            failAt(file, path, "\"order\" must be an integer");
        n->setSortOrder(o.get<int>());
    }
    if (j.contains("tag")) n->setTag(j["tag"].get<std::string>());
    if (j.contains("tap")) n->setTapName(j["tap"].get<std::string>());
    if (j.contains("blocks")) n->setBlocksInput(j["blocks"].get<bool>());
    if (j.contains("screenWide")) n->setScreenWide(j["screenWide"].get<bool>());
    if (j.contains("clip")) n->setClipsChildren(j["clip"].get<bool>());
    if (j.contains("interactable")) n->setInteractable(j["interactable"].get<bool>());
    if (j.contains("anchor")) {
        const json& a = j["anchor"];
        if (!a.is_object() || !a.contains("edge") || !a["edge"].is_string())
            failAt(file, path, "\"anchor\" needs an \"edge\"");
        Anchor an;
        an.edge = parseEdge(a["edge"].get<std::string>(), file, path);
        if (a.contains("offset")) {
            auto v = nums(a["offset"], 2, 2, file, path, "anchor.offset");
            an.offset = {v[0], v[1]};
        }
        n->setAnchor(an);
    }
}

// Creates one node, attaches it to parent, which takes ownership, and recurses into the children.
// The returned pointer is not owning. Behaviours are gathered parent before child, in file order;
// persistent nodes are gathered after their children.
Node* build(const json& j, Node* parent, const std::string& file, const std::string& parentPath,
            std::vector<PendingBehaviour>& behaviours, std::vector<Node*>& persistent) {
    if (!j.is_object()) failAt(file, parentPath, "a node must be a JSON object");
    if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
        failAt(file, parentPath, "a node needs a non-empty \"name\"");
    std::string name = j["name"].get<std::string>();
    // The root has no leading slash: "menu", then "menu/btn".
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    auto owned = std::make_unique<Node>(name);
    try {
        configureNode(owned.get(), j, file, path);
    } catch (const json::exception& e) {
        failAt(file, path, e.what());
    }
    // Checked first because value() throws json::exception on a wrong type, and this is outside
    // the try block above.
    if (j.contains("active") && !j["active"].is_boolean())
        failAt(file, path, "\"active\" must be true or false");
    bool active = j.value("active", true);
    // Built inactive and switched on at the end, so behaviours see a complete tree.
    owned->setActive(false);
    Node* n = parent->addChild(std::move(owned));
    n->setActive(active);
    if (j.contains("behaviours")) {
        if (!j["behaviours"].is_array()) failAt(file, path, "\"behaviours\" must be an array");
        for (auto& b : j["behaviours"]) behaviours.push_back({n, &b, path});
    }
    if (j.contains("children")) {
        if (!j["children"].is_array()) failAt(file, path, "\"children\" must be an array");
        for (auto& c : j["children"]) build(c, n, file, path, behaviours, persistent);
    }
    if (j.contains("persistent") && !j["persistent"].is_boolean())
        failAt(file, path, "\"persistent\" must be true or false");
    if (j.value("persistent", false)) persistent.push_back(n);
    return n;
}

}  // namespace

bool Props::has(const std::string& key) const {
    return json_.contains(key);
}

// An absent field gives def, but a present one of the wrong type is an error, never def. The
// contains() test must come first, since operator[] on const JSON requires the key to exist.
bool Props::getBool(const std::string& key, bool def) const {
    if (!json_.contains(key)) return def;
    if (!json_[key].is_boolean()) fail("field \"" + key + "\" must be true or false");
    return json_[key].get<bool>();
}

// 3.0 is refused, because the parser stores it as a floating-point number.
int Props::getInt(const std::string& key, int def) const {
    if (!json_.contains(key)) return def;
    if (!json_[key].is_number_integer()) fail("field \"" + key + "\" must be an integer");
    return json_[key].get<int>();
}

float Props::getFloat(const std::string& key, float def) const {
    if (!json_.contains(key)) return def;
    if (!json_[key].is_number()) fail("field \"" + key + "\" must be a number");
    return json_[key].get<float>();
}

std::string Props::getString(const std::string& key, const std::string& def) const {
    if (!json_.contains(key)) return def;
    if (!json_[key].is_string()) fail("field \"" + key + "\" must be a string");
    return json_[key].get<std::string>();
}

// "." means the behaviour's own node. A name that finds nothing is an error, so nullptr comes back
// only for an absent field. Works during configure() because instantiate() has built all the nodes
// by then.
Node* Props::getNode(const std::string& key) const {
    if (!json_.contains(key)) return nullptr;
    std::string p = getString(key);
    Node* n = p == "." ? node_ : node_->find(p);
    if (!n) fail("field \"" + key + "\" names \"" + p + "\", which is not below this node");
    return n;
}

// Puts the behaviour type before the message when there is one, as in "PopAnim: field ...". The
// object test is needed because value() throws on other JSON types.
void Props::fail(const std::string& what) const {
    std::string type = json_.is_object() ? json_.value("type", "") : "";
    failAt(file_, path_, (type.empty() ? "" : type + ": ") + what);
}

std::unique_ptr<Behaviour> BehaviourRegistry::create(const std::string& type) const {
    auto it = factories_.find(type);
    return it == factories_.end() ? nullptr : it->second();
}

// Maps a template name to its file path and parsed document. load() hands out references to the
// documents, and std::map keeps them valid when a later load adds entries.
struct Templates::Cache {
    std::map<std::string, std::pair<std::string, json>> parsed;
};

Templates::Templates(Engine& engine, std::vector<fs::path> dirs)
    : engine_(engine), dirs_(std::move(dirs)), cache_(std::make_unique<Cache>()) {}
Templates::~Templates() = default;

// Searched last, so it can add names but not replace those found in earlier directories.
void Templates::addDir(fs::path dir) {
    dirs_.push_back(std::move(dir));
}

// The first directory with the file wins. An absolute name is refused because path's operator/
// would drop d, and any ".." is refused, even inside a name such as "a..b". Subdirectories such as
// "ui/button" work. The error_code overload makes a failed lookup count as not found instead of
// throwing.
fs::path Templates::locate(const std::string& name) const {
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return {};
    for (auto& d : dirs_) {
        fs::path f = d / (name + ".json");
        std::error_code ec;
        if (fs::is_regular_file(f, ec)) return f;
    }
    return {};
}

bool Templates::exists(const std::string& name) const {
    return !locate(name).empty();
}

// A cached template is not read again, so later edits to the file or new directories do not affect
// it. file is set on both paths because the caller's errors need it. Failures are not cached and
// are tried again next time.
const json& Templates::load(const std::string& name, std::string& file) {
    auto it = cache_->parsed.find(name);
    if (it != cache_->parsed.end()) {
        file = it->second.first;
        return it->second.second;
    }
    fs::path f = locate(name);
    if (f.empty()) throw TemplateError("templates/" + name + ".json: no such template");
    file = f.string();
    std::ifstream in(f);
    json j = json::parse(in, nullptr, false);
    if (j.is_discarded()) throw TemplateError(file + ": not valid JSON");
    auto& slot = cache_->parsed[name];
    slot = {file, std::move(j)};
    return slot.second;
}

Node* Templates::instantiate(const std::string& name, Node* parent,
                             const std::function<void(Node*)>& decorate) {
    std::string file;
    const json& j = load(name, file);
    if (!parent) parent = engine_.root();
    std::vector<PendingBehaviour> pending;
    std::vector<Node*> persistent;
    Node* root = nullptr;
    // The root starts inactive so nothing in a half-built tree wakes up.
    Node* holder = parent->addChild("");
    holder->setActive(false);
    try {
        root = build(j, holder, file, "", pending, persistent);
        for (auto& p : pending) {
            const json& desc = *p.desc;
            if (!desc.is_object() || !desc.contains("type") || !desc["type"].is_string())
                failAt(file, p.path, "a behaviour needs a \"type\"");
            std::string type = desc["type"].get<std::string>();
            auto b = engine_.behaviours().create(type);
            if (!b) failAt(file, p.path, "unknown behaviour type \"" + type + "\"");
            b->configure(Props(desc, p.node, file, p.path));
            // Attached only after configure() succeeds; if that throws, b is destroyed here and is
            // not added to the node.
            p.node->addBehaviour(std::move(b));
        }
        if (decorate) decorate(root);
        // The holder already hangs under parent, so the search for handlers can reach behaviours
        // above the new tree.
        bindHandlers(root, file);
    } catch (...) {
        // Destroying the holder takes the nodes built so far with it, as they all hang below it.
        holder->destroy();
        throw;
    }
    // Must come before the holder is destroyed, or root would go with it.
    root->setParent(parent);
    holder->destroy();
    for (Node* n : persistent) n->setPersistent(true);
    engine_.applyAnchors(root);
    return root;
}

// The nearest offer wins: the search starts at the node itself, takes its behaviours in order,
// then climbs by parent(). It does not stop at root, so ancestors outside the tree count. With the
// same name offered on "menu" and "menu/btn", a tap on btn gets btn's handler.
void bindHandlers(Node* root, const std::string& file) {
    // Each behaviour is asked for its handlers at most once per call, however many taps search
    // through it. Map entries do not move, so a table stays in place while others are added.
    std::map<Behaviour*, HandlerTable> tables;
    auto visit = [&](auto&& self, Node* n, const std::string& p) -> void {
        if (!n->tapName().empty()) {
            const TapHandler* found = nullptr;
            for (Node* up = n; up && !found; up = up->parent())
                for (size_t i = 0; i < up->behaviourCount() && !found; ++i) {
                    Behaviour* b = up->behaviour(i);
                    auto it = tables.find(b);
                    if (it == tables.end()) {
                        it = tables.emplace(b, HandlerTable{}).first;
                        b->handlers(it->second);
                    }
                    found = it->second.find(n->tapName());
                }
            if (!found) {
                throw TemplateError(file + ": node \"" + p + "\": unknown handler \"" +
                                    n->tapName() + "\"");
            }
            n->setTapHandler(*found);
        }
        for (size_t i = 0; i < n->childCount(); ++i)
            self(self, n->child(i), p + "/" + n->child(i)->name());
    };
    visit(visit, root, root->name());
}

}  // namespace xq
