// Listeners of asynchronous operations, by operation name and owner node. An owner's callbacks
// are chained in registration order; owners are walked in the order they first registered. A
// destroyed owner is dropped, never called. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/node.h"

namespace xq {

// The owner of a listener: a node, or a behaviour standing for the node it sits on.
struct ListenerOwner {
    ListenerOwner(Node* node) : ref(node) {}  // NOLINT: implicit on purpose
    ListenerOwner(const Behaviour* b) : ref(b ? b->node() : nullptr) {}  // NOLINT
    ListenerOwner(NodeRef r) : ref(std::move(r)) {}                      // NOLINT
    NodeRef ref;
};

template <class T>
class ListenerTable {
public:
    using Callback = std::function<void(T)>;

    // Chains act after the owner's earlier callbacks for method. An owner that is not alive
    // could never be called, so it is not stored.
    void add(const std::string& method, const ListenerOwner& owner, Callback act) {
        if (!act || !owner.ref.alive()) return;
        auto& entry = entries_[method];
        for (Listener& l : entry) {
            if (l.owner.alive() && l.owner == owner.ref) {
                l.acts.push_back(std::move(act));
                return;
            }
        }
        entry.push_back({owner.ref, {std::move(act)}});
    }

    // Calls every living owner's callbacks with v, walking a snapshot so that callbacks may
    // register or destroy; afterwards the dead owners are gone from the entry.
    void deliver(const std::string& method, const T& v) {
        auto it = entries_.find(method);
        if (it == entries_.end()) return;
        const std::vector<Listener> snapshot = it->second;
        for (const Listener& l : snapshot) {
            for (const Callback& act : l.acts) {
                if (!l.owner.alive()) break;
                act(v);
            }
        }
        it = entries_.find(method);
        if (it != entries_.end())
            std::erase_if(it->second, [](const Listener& l) { return !l.owner.alive(); });
    }

    // Delivers, then drops the whole entry, with whatever registered meanwhile.
    void deliverOnce(const std::string& method, const T& v) {
        deliver(method, v);
        entries_.erase(method);
    }

    bool contains(const std::string& method) const { return entries_.count(method) != 0; }
    // Owners stored for method (dead ones included until the next delivery).
    size_t owners(const std::string& method) const {
        auto it = entries_.find(method);
        return it == entries_.end() ? 0 : it->second.size();
    }
    void clear() { entries_.clear(); }

private:
    struct Listener {
        NodeRef owner;
        std::vector<Callback> acts;
    };
    std::map<std::string, std::vector<Listener>> entries_;
};

}  // namespace xq
