/*
 * Finds the run's bridge for a component and registers one callback per method before calling the
 * host.
 */
#include "host/my_behaviour.h"

#include "engine/engine.h"

namespace xq {

NativeControl* MyBehaviour::native() const {
    Engine* e = engine();
    return e ? NativeControl::of(*e) : nullptr;
}

bool MyBehaviour::InvokeNativeControlAsync(const std::string& method, Callback act,
                                           const Args& args) {
    NativeControl* n = native();
    if (!n) return false;
    // insert reports true only for a new name, so on later calls act is dropped.
    if (list.insert(method).second) n->list.add(method, this, std::move(act));
    return n->SafeCall(method, args);
}

}  // namespace xq
