/*
 * Polls the keys each frame and passes back presses and screen taps as messages to the node that
 * holds the focus. Both routes ask the lock first, so a locked screen drops the input instead of
 * queuing it.
 */
#include "shell/key_monitor.h"

#include "shell/app_context.h"

namespace xq {

void keyMonitor::receiverKeyCode(Key key) {
    if (key != Key::Back) return;
    if (Node* r = currentReceiver.get()) r->sendMessage("onKeyCode", key);
}

void keyMonitor::receiverTouchDown() {
    if (Node* r = currentReceiver.get()) r->sendMessage("onTouchDown");
}

void ItselfKeyMonitor::start() {
    node()->setPersistent(true);
}

void ItselfKeyMonitor::update(double) {
    AppContext& ctx = AppContext::of(*engine());
    if (ctx.locker.isLocking()) return;
    Input& in = engine()->input();
    if (in.pressed(Key::Back) || in.pressed(Key::A)) ctx.keys.receiverKeyCode(Key::Back);
}

void ItselfKeyMonitor::onTouchClick(Node*) {
    AppContext& ctx = AppContext::of(*engine());
    if (ctx.locker.isLocking()) return;
    ctx.keys.receiverTouchDown();
}

void ItselfKeyMonitor::handlers(HandlerTable& t) {
    t.on("onTouchClick", this, &ItselfKeyMonitor::onTouchClick);
}

// found_ is set before the search, so isLocking() won't search again after a miss; only another
// init() does. Without a locker node nothing counts as locked.
void LockScreen::init() {
    found_ = true;
    locker = engine_.findByTag("locker");
}

bool LockScreen::isLocking() {
    if (!found_) init();
    Node* l = locker.get();
    return l && l->activeInHierarchy() && l->blocksInput();
}

}  // namespace xq
