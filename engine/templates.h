// Templates: node trees described in JSON under assets/templates/<name>.json, instantiated as
// often as needed. A node is an object:
//   {"name": "btn", "pos": [0, 1, -4], "scale": 1, "rot": 0, "colour": "#ffffffff",
//    "sprite": "button" | {"name": "mask", "mode": "sliced", "pivot": [0, 0.5], "fill": 0.3,
//               "fallback": "head"},  (a name may be an http(s) address: see RemoteImages)
//    "size": [400, 120],
//    "text": "OK" | {"value": "OK", "size": 48, "align": "center", "colour": [0, 0, 0, 1],
//             "face": "sans" | "serif"},
//    "layer": "ui", "order": 2, "tag": "locker", "active": true, "persistent": false,
//    "tap": "onButtonDown", "blocks": true, "screenWide": false, "clip": false,
//    "interactable": true,
//    "anchor": {"edge": "top", "offset": [0, -120]},
//    "behaviours": [{"type": "PopAnim", "Content": "Content"}], "children": [ ... ]}
// "tap" names a handler that a behaviour on the node or one of its ancestors offers
// (Behaviour::handlers). "clip" keeps the descendants' drawing and taps inside the node's size;
// "interactable": false takes the node and its subtree out of taps and drags. The engine's own
// behaviours: "ScrollArea" (engine/scroll_area.h) and "FrameAnimation"
// (engine/frame_animation.h). Every error names the template file and the node's path.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/node.h"

namespace xq {

class Engine;

class TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The template fields of one behaviour, handed to Behaviour::configure.
class Props {
public:
    Props(const nlohmann::json& j, Node* node, std::string file, std::string nodePath)
        : json_(j), node_(node), file_(std::move(file)), path_(std::move(nodePath)) {}
    bool has(const std::string& key) const;
    bool getBool(const std::string& key, bool def = false) const;
    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0) const;
    std::string getString(const std::string& key, const std::string& def = "") const;
    // A node named by a path relative to the behaviour's node; nullptr when the key is absent.
    Node* getNode(const std::string& key) const;
    const nlohmann::json& json() const { return json_; }
    Node* node() const { return node_; }
    [[noreturn]] void fail(const std::string& what) const;

private:
    const nlohmann::json& json_;
    Node* node_;
    std::string file_, path_;
};

// Behaviour types that templates and scenes may name.
class BehaviourRegistry {
public:
    using Factory = std::function<std::unique_ptr<Behaviour>()>;
    template <class T>
    void add(const std::string& type) {
        factories_[type] = [] { return std::make_unique<T>(); };
    }
    void add(const std::string& type, Factory f) { factories_[type] = std::move(f); }
    bool has(const std::string& type) const { return factories_.count(type) > 0; }
    std::unique_ptr<Behaviour> create(const std::string& type) const;

private:
    std::map<std::string, Factory> factories_;
};

class Templates {
public:
    Templates(Engine& engine, std::vector<std::filesystem::path> dirs);
    ~Templates();
    void addDir(std::filesystem::path dir);
    // Builds the tree under parent (the top of the tree when null). decorate runs on the new
    // root before handlers are bound (the scene loader adds the scene's panel there). Throws
    // TemplateError; nothing of a failed tree stays in the scene.
    Node* instantiate(const std::string& name, Node* parent = nullptr,
                      const std::function<void(Node*)>& decorate = {});
    bool exists(const std::string& name) const;
    std::filesystem::path locate(const std::string& name) const;

private:
    const nlohmann::json& load(const std::string& name, std::string& file);
    Engine& engine_;
    std::vector<std::filesystem::path> dirs_;
    struct Cache;
    std::unique_ptr<Cache> cache_;
};

// Binds every "tap" name under root to a handler offered by a behaviour on the node or an
// ancestor. Throws TemplateError naming file and node for an unknown handler.
void bindHandlers(Node* root, const std::string& file);

}  // namespace xq
