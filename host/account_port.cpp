/*
 * Answers account requests through the NativeControl found from the owner node's engine, looked up
 * anew on each call. Ids return directly, while logins queue in a shared list that one listener
 * empties.
 */
#include "host/account_port.h"

#include "engine/engine.h"
#include "host/native_control.h"

namespace xq {

NativeControl* NativeHostPort::native() const {
    Node* owner = owner_.get();
    Engine* e = owner ? owner->engine() : nullptr;
    return e ? NativeControl::of(*e) : nullptr;
}

std::optional<std::string> NativeHostPort::GetOspreyUID() {
    NativeControl* n = native();
    return n ? n->SafeCall_Return<std::string>("GetOspreyUID") : std::nullopt;
}

std::optional<std::string> NativeHostPort::GetUID() {
    NativeControl* n = native();
    return n ? n->SafeCall_Return<std::string>("GetUID") : std::nullopt;
}

void NativeHostPort::Login(const std::string& appId, std::function<void(std::string)> answer) {
    if (!answer) return;
    NativeControl* n = native();
    if (!n || !n->host()) {
        answer("");
        return;
    }
    if (!registered_ && owner_) {
        registered_ = true;
        // Captures the shared list rather than the port, so the listener does not depend on the
        // port's lifetime.
        n->list.add("Login", owner_, [waiting = waiting_](std::string code) {
            Waiting now;
            // Emptied first, so an answer that calls Login again joins a fresh list.
            now.swap(*waiting);
            for (auto& a : now) a(code);
        });
    }
    waiting_->push_back(std::move(answer));
    n->SafeCall("Login", {appId});
}

}  // namespace xq
