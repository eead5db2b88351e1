/*
 * Hands the game's calls to the installed host by method name and finds the bridge through the
 * receiver node.
 */
#include "host/native_control.h"

#include "engine/engine.h"
#include "host/native_controller.h"

namespace xq {

NativeControl* NativeControl::of(const Engine& engine) {
    Node* receiver = engine.root() ? engine.root()->find("NativeController") : nullptr;
    auto* c = receiver ? receiver->getBehaviour<NativeController>() : nullptr;
    return c ? &c->control : nullptr;
}

void NativeControl::Init(Node* go) {
    receiver_ = NodeRef(go);
    if (go) SafeCall("Init", {go->name()});
}

// True means only that a host was called; its result is dropped.
bool NativeControl::SafeCall(const std::string& method, const Args& args) {
    if (!host_) return false;
    host_->call(method, args);
    return true;
}

bool NativeControl::InvokeNativeControl(const ListenerOwner& go, const std::string& method,
                                        Callback act, const Args& args) {
    // Registered first, so an answer sent during the call finds act. Without a host act stays
    // registered although false is returned.
    list.add(method, go, std::move(act));
    return SafeCall(method, args);
}

}  // namespace xq
