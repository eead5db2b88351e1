// Focus and back-key routing. keyMonitor holds the one node that receives the back key and
// screen taps; each panel remembers the receiver it took over from (PanelBase::callback), so
// there is no stack. ItselfKeyMonitor feeds it every frame; LockScreen suspends it. Both live
// in the AppContext.
#pragma once

#include "engine/engine.h"

namespace xq {

class keyMonitor {
public:
    NodeRef CurrentReceiver() const { return currentReceiver; }
    void CurrentReceiver(NodeRef receiver) { currentReceiver = receiver; }
    // Only the back key is forwarded, as "onKeyCode" to every behaviour of a live receiver.
    void receiverKeyCode(Key key);
    // "onTouchDown" to a live receiver.
    void receiverTouchDown();

private:
    NodeRef currentReceiver;
};

// On the persistent key-monitor node: turns the back key and A into receiverKeyCode, and
// the screen-wide tap item's "onTouchClick" into receiverTouchDown, unless the screen is locked.
class ItselfKeyMonitor : public Behaviour {
public:
    // Persistence is applied at start, once the template's tree is complete.
    void start() override;
    void update(double dt) override;
    void onTouchClick(Node* item);
    void handlers(HandlerTable& t) override;
};

// Locked exactly while the node tagged "locker" blocks input (its collider is on). The locker
// is looked up once: by init(), or by the first isLocking().
class LockScreen {
public:
    explicit LockScreen(Engine& engine) : engine_(engine) {}
    void init();
    bool isLocking();
    NodeRef locker;

private:
    Engine& engine_;
    bool found_ = false;
};

}  // namespace xq
