/*
 * Builds and ends the host side of one run. The constructor makes the two persistent nodes and the
 * account's port, then installs the host in the receiver's bridge. attach() later connects an
 * account to that port. On destruction the bridge is cut before the nodes go, while the host
 * object still exists.
 */
#include "host/host_session.h"

#include "account/user_info.h"
#include "engine/engine.h"
#include "host/desktop_host.h"
#include "host/native_control.h"

namespace xq {

namespace {

std::unique_ptr<NativeHost> makeHost(Engine& engine, const Settings& settings, Platform p) {
    if (p == Platform::EDITOR) return nullptr;
    return std::make_unique<DesktopHost>(engine, DesktopHostConfig::from(settings, engine));
}

}  // namespace

HostSession::HostSession(Engine& engine, const Settings& settings, Platform platform)
    : HostSession(engine, makeHost(engine, settings, platform), platform) {}

HostSession::HostSession(Engine& engine, std::unique_ptr<NativeHost> host, Platform platform)
    : host_(std::move(host)) {
    Node* receiver = engine.root()->addChild("NativeController");
    receiver->setPersistent(true);
    receiver->addBehaviour<NativeController>();
    receiverNode_ = receiver;
    Node* ads = engine.root()->addChild("AdController");
    ads->setPersistent(true);
    ads->addBehaviour<AdController>()->platform = platform;
    adsNode_ = ads;
    port_ = std::make_unique<NativeHostPort>(receiver);
    // setHost must come before Init, because Init calls the host through this bridge; the other
    // way round the host would never learn the receiver's name.
    NativeControl& native = receiver->getBehaviour<NativeController>()->control;
    native.setHost(host_.get());
    native.Init(receiver);
}

HostSession::~HostSession() {
    // The run is over: nothing may call into the host or wait for its answers any more.
    if (NativeController* r = receiver()) r->control.reset();
    for (NodeRef* n : {&receiverNode_, &adsNode_})
        if (Node* node = n->get()) node->destroy();
}

void HostSession::attach(UserInfo& user) {
    user.setHost(port_.get());
    // The controller is looked up at each call, so the callback does nothing once its node is
    // gone. It holds this, so the account must not call it after the session ends.
    user.setRecoverAds([this] {
        if (AdController* a = ads()) a->RecoverADS();
    });
}

std::set<std::string> HostSession::templateNames() {
    return {"ad_video", "ad_inter", "ad_splash", "ad_banner", "ad_native", "ad_alert"};
}

AdController* HostSession::ads() const {
    Node* n = adsNode_.get();
    return n ? n->getBehaviour<AdController>() : nullptr;
}

NativeController* HostSession::receiver() const {
    Node* n = receiverNode_.get();
    return n ? n->getBehaviour<NativeController>() : nullptr;
}

}  // namespace xq
