/*
 * Swaps a node for a network notice at the same position, and back again. The notice is found by
 * its name "net" under the node's parent, so it is made once, then hidden and reused, and nodes
 * with the same parent share it. Hide it with the node it was shown for, since that is the one
 * switched on again.
 */
#include "shell/net_retry.h"

namespace xq {

namespace {

constexpr float kButtonsApart = 1.7f;  // each button's x off the middle when there are two

Node* view(Node* at) {
    return at && at->parent() ? at->parent()->find("net") : nullptr;
}

}  // namespace

Node* ShowNetRetry(Node* at, NetRetryOptions options) {
    if (!at || !at->parent()) return nullptr;
    Node* net = view(at);
    if (!net) {
        try {
            net = at->engine()->templates().instantiate("NetRetry", at->parent());
        } catch (const TemplateError& err) {
            logError(std::string("network notice: ") + err.what());
            return nullptr;
        }
        // Without this name view() would not find the notice, and each call would make another.
        net->setName("net");
    }
    const Vec3 p = at->position();
    net->setPosition({p.x, p.y, p.z});
    at->setActive(false);
    net->setActive(true);
    if (Node* info = net->find("info")) info->setTextValue(options.info);
    NodeRef spot = at;
    auto button = [&](const char* name, std::function<void()> fn, float x) {
        Node* b = net->find(name);
        if (!b) return;
        b->setActive(static_cast<bool>(fn));
        b->setPosition({x, b->position().y, b->position().z});
        // The handler runs after this call has returned, so it holds its own copies of spot and
        // fn. Hiding comes first: fn may show the notice again, and hiding afterwards would undo
        // that.
        b->setTapHandler([spot, fn](Node*) {
            HideNetRetry(spot.get());
            if (fn) fn();
        });
    };
    // Two buttons stand at -1.7 and 1.7, a single one at 0. Both are set on each call because a
    // reused notice keeps its last layout.
    const bool both = options.retry && options.quit;
    button("retry", options.retry, both ? -kButtonsApart : 0);
    button("quit", options.quit, both ? kButtonsApart : 0);
    return net;
}

void HideNetRetry(Node* at) {
    // Without a visible notice nothing happens, so a node switched off for another reason stays
    // off.
    if (Node* net = view(at); net && net->activeSelf()) {
        net->setActive(false);
        at->setActive(true);
    }
}

Node* NetRetryShown(Node* at) {
    Node* net = view(at);
    return net && net->activeSelf() ? net : nullptr;
}

}  // namespace xq
