#include "shell/key_monitor.h"

namespace xq {

keyMonitor& keyMonitor::getInstance() {
    static keyMonitor instance;
    return instance;
}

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
    if (LockScreen::getInstance().isLocking()) return;
    Input& in = engine()->input();
    if (in.pressed(Key::Back) || in.pressed(Key::A))
        keyMonitor::getInstance().receiverKeyCode(Key::Back);
}

void ItselfKeyMonitor::onTouchClick(Node*) {
    if (LockScreen::getInstance().isLocking()) return;
    keyMonitor::getInstance().receiverTouchDown();
}

void ItselfKeyMonitor::handlers(HandlerTable& t) {
    t.on("onTouchClick", this, &ItselfKeyMonitor::onTouchClick);
}

LockScreen& LockScreen::getInstance() {
    static LockScreen instance;
    // The locker is looked up once per engine: a test's second engine gets its own.
    Engine* e = Engine::instance();
    uint64_t id = e ? e->id() : 0;
    if (instance.foundIn_ != id) {
        instance.foundIn_ = id;
        instance.locker = e ? e->findByTag("locker") : nullptr;
    }
    return instance;
}

bool LockScreen::isLocking() const {
    Node* l = locker.get();
    return l && l->activeInHierarchy() && l->blocksInput();
}

}  // namespace xq
