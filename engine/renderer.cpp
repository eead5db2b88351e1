/*
 * Flattens the active tree into the list that gives the drawing order, bottom first; Engine::hitAt
 * walks such a list backwards to meet the topmost node first. Also holds the default wait between
 * frames.
 */
#include "engine/renderer.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/engine.h"

namespace xq {

void Renderer::wait(Engine& engine, double seconds, bool wakeOnEvent) {
    if (seconds <= 0) return;
    if (wakeOnEvent)
        engine.mainQueue().waitFor(seconds);
    else
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

int LayerOrder::rank(const std::string& layer) const {
    auto it = std::find(names.begin(), names.end(), layer);
    // With the default names "l1" ranks 1 and an unlisted layer 5, one past the last.
    return it == names.end() ? static_cast<int>(names.size())
                             : static_cast<int>(it - names.begin());
}

namespace {
struct Entry {
    Node* node;
    int layer, order;
    float z;
    size_t index;
};

void collect(Node* n, const LayerOrder& layers, std::vector<Entry>& out) {
    for (size_t i = 0; i < n->childCount(); ++i) {
        Node* c = n->child(i);
        // Skipping a node skips its whole subtree, so activeSelf() is enough once the root was
        // checked. The root itself is never listed.
        if (!c->activeSelf() || c->destroyed()) continue;
        // out.size() before the push is the node's place in tree order, parents ahead of their
        // children.
        out.push_back({c, layers.rank(c->layer()), c->sortOrder(), c->worldZ(), out.size()});
        collect(c, layers, out);
    }
}
}  // namespace

std::vector<Node*> drawOrder(Node* root, const LayerOrder& layers) {
    std::vector<Entry> all;
    if (root && root->activeInHierarchy()) collect(root, layers, all);
    std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        if (a.z != b.z) return a.z > b.z;
        return a.index < b.index;
    });
    std::vector<Node*> out;
    out.reserve(all.size());
    for (auto& e : all) out.push_back(e.node);
    return out;
}

}  // namespace xq
