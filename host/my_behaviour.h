// MyBehaviour: the base of the long-lived components that call the native host. It forwards
// the bridge's calls, and registers a host callback for a method only the first time it asks
// for it, so that a method asked for again and again keeps one forwarding callback.
#pragma once

#include <set>
#include <string>

#include "engine/node.h"
#include "host/native_control.h"

namespace xq {

class MyBehaviour : public Behaviour {
public:
    using Args = NativeControl::Args;
    using Callback = NativeControl::Callback;

    bool InvokeNativeControl(const std::string& method, const Args& args = {}) {
        NativeControl* n = native();
        return n && n->InvokeNativeControl(method, args);
    }
    template <class T>
    std::optional<T> InvokeNativeControl(const std::string& method, const Args& args = {}) {
        NativeControl* n = native();
        return n ? n->InvokeNativeControl<T>(method, args) : std::nullopt;
    }
    bool InvokeNativeControl(const ListenerOwner& go, const std::string& method, Callback act,
                             const Args& args = {}) {
        NativeControl* n = native();
        return n && n->InvokeNativeControl(go, method, std::move(act), args);
    }
    // On the first call of method: registers act (owner: this node) and calls the host; later
    // calls only call the host.
    bool InvokeNativeControlAsync(const std::string& method, Callback act, const Args& args = {});

protected:
    // The bridge of this component's run; null outside one.
    NativeControl* native() const;
    // Methods already registered by this component.
    std::set<std::string> list;
};

}  // namespace xq
