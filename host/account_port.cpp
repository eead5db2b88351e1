#include "host/account_port.h"

#include "host/native_control.h"

namespace xq {

std::optional<std::string> NativeHostPort::GetOspreyUID() {
    return NativeControl::SafeCall_Return<std::string>("GetOspreyUID");
}

std::optional<std::string> NativeHostPort::GetUID() {
    return NativeControl::SafeCall_Return<std::string>("GetUID");
}

void NativeHostPort::Login(const std::string& appId, std::function<void(std::string)> answer) {
    if (!answer) return;
    if (!NativeControl::host()) {
        answer("");
        return;
    }
    if (!registered_ && owner_) {
        registered_ = true;
        NativeControl::list.add("Login", owner_, [waiting = waiting_](std::string code) {
            Waiting now;
            now.swap(*waiting);
            for (auto& a : now) a(code);
        });
    }
    waiting_->push_back(std::move(answer));
    NativeControl::SafeCall("Login", {appId});
}

}  // namespace xq
