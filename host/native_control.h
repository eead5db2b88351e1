// NativeControl: the game's calls into the native host, by method name. The host answers later
// through the NativeController component on the receiver node that Init names; those answers
// reach their callers through the table list (persistent, chained per owner). One lives in the
// receiver of each run (made and ended by the host session), found through the engine with
// of(); without an installed host (the editor platform) every call answers false or nothing.
// Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "account/listener_table.h"
#include "host/native_host.h"

namespace xq {

class Engine;

class NativeControl {
public:
    using Args = std::vector<std::string>;
    using Callback = std::function<void(std::string)>;

    // The bridge of engine's run: the one in its receiver node "NativeController"; null when
    // the run has none.
    static NativeControl* of(const Engine& engine);

    ListenerTable<std::string> list;

    // The host of this run; null: there is none (editor), or it is being taken down.
    void setHost(NativeHost* host) { host_ = host; }
    NativeHost* host() const { return host_; }

    // Keeps go as the receiver and tells the host its name.
    void Init(Node* go);
    Node* receiver() const { return receiver_.get(); }

    // Calls a method without result; false when there is no host to call.
    bool SafeCall(const std::string& method, const Args& args = {});
    // Calls a method that returns T (bool or std::string); nullopt without a host or when the
    // host answered something else.
    template <class T>
    std::optional<T> SafeCall_Return(const std::string& method, const Args& args = {}) {
        static_assert(std::is_same_v<T, bool> || std::is_same_v<T, std::string>);
        if (!host_) return std::nullopt;
        HostValue v = host_->call(method, args);
        if (const T* t = std::get_if<T>(&v)) return *t;
        return std::nullopt;
    }

    bool InvokeNativeControl(const std::string& method, const Args& args = {}) {
        return SafeCall(method, args);
    }
    template <class T>
    std::optional<T> InvokeNativeControl(const std::string& method, const Args& args = {}) {
        return SafeCall_Return<T>(method, args);
    }
    // Adds act under method for owner go (after go's earlier callbacks), then calls the host.
    bool InvokeNativeControl(const ListenerOwner& go, const std::string& method, Callback act,
                             const Args& args = {});

    // A run that is torn down: no host, no receiver, no listener.
    void reset() {
        list.clear();
        host_ = nullptr;
        receiver_ = NodeRef();
    }

private:
    NativeHost* host_ = nullptr;
    NodeRef receiver_;
};

}  // namespace xq
