// The host objects of one run: the receiver node "NativeController", the "AdController", the
// host that answers (the desktop host on android and ios; none on the editor platform, where
// every host call answers nothing), and the port through which the account reaches it. The
// app makes one when it starts and keeps it for the run.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "account/platform.h"
#include "host/account_port.h"
#include "host/ad_controller.h"
#include "host/native_controller.h"
#include "host/native_host.h"

namespace xq {

class Engine;
class Settings;
class UserInfo;

class HostSession {
public:
    HostSession(Engine& engine, const Settings& settings, Platform platform);
    // Takes a host made elsewhere (tests); null: no host.
    HostSession(Engine& engine, std::unique_ptr<NativeHost> host, Platform platform);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    NativeHost* host() const { return host_.get(); }
    NativeController* receiver() const;
    // Null once the controller's node is gone.
    AdController* ads() const;
    HostPort& accountPort() { return *port_; }
    // The account asks this host, and restores the ad switches after every accepted record
    // answer and on log-out.
    void attach(UserInfo& user);

    // Templates the desktop host instantiates by name (for the asset check).
    static std::set<std::string> templateNames();

private:
    std::unique_ptr<NativeHost> host_;
    NodeRef receiverNode_, adsNode_;
    std::unique_ptr<NativeHostPort> port_;
};

}  // namespace xq
