// The account's few host calls answered through the bridge: the ids at once, the login code
// through the "Login" listener, which this port registers once for its owner node.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/host_port.h"
#include "engine/node.h"

namespace xq {

class NativeControl;

class NativeHostPort : public HostPort {
public:
    // owner: the node the "Login" listener belongs to (it lives as long as the account).
    explicit NativeHostPort(Node* owner) : owner_(owner) {}

    std::optional<std::string> GetOspreyUID() override;
    std::optional<std::string> GetUID() override;
    // Every login asked for before the host answers gets that answer; without a host, "".
    void Login(const std::string& appId, std::function<void(std::string)> answer) override;

private:
    // The bridge of the owner's run; null once it is gone.
    NativeControl* native() const;
    using Waiting = std::vector<std::function<void(std::string)>>;
    NodeRef owner_;
    bool registered_ = false;
    std::shared_ptr<Waiting> waiting_ = std::make_shared<Waiting>();
};

}  // namespace xq
