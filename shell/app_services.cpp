#include "shell/app_services.h"

#include "engine/engine.h"
#include "engine/log.h"

namespace xq {

namespace {
constexpr float kToastSpeed = 15;  // units per second, each way
constexpr double kToastPause = 0.5;
}  // namespace

void App::Init(const std::string& ToastInstantiate) {
    panelToastInstantiate = ToastInstantiate;
}

void App::OpenToast(const std::string& str) {
    // The same text still showing: nothing to add.
    if (auto it = ToastList.find(str); it != ToastList.end() && it->second.alive()) return;
    Engine* e = &engine_;
    Node* toast = nullptr;
    try {
        toast = e->templates().instantiate(panelToastInstantiate);
    } catch (const std::exception& ex) {
        logError(std::string("toast \"") + str + "\" not shown: " + ex.what());
        return;
    }
    toast->setPersistent(true);
    if (Node* info = toast->find("content/info")) info->setTextValue(str);
    // One toast at a time: the new one replaces any still on screen.
    for (auto& [text, node] : ToastList)
        if (node) node->destroy();
    ToastList.clear();
    ToastList[str] = toast;
    // In from the right, a pause, out to the left, then gone.
    toast->setPosition({10, -2, -7});
    NodeRef ref = toast;
    tween::moveX(toast, 0, kToastSpeed)
        .setSpeedBased()
        .setEase(Ease::OutQuart)
        .onComplete([this, ref, str, e] {
            if (!ref) return;
            e->timers().after(ref.get(), kToastPause, [this, ref, str] {
                if (!ref) return;
                tween::moveX(ref.get(), -10, kToastSpeed)
                    .setSpeedBased()
                    .setEase(Ease::InQuart)
                    .onComplete([this, ref, str] {
                        if (auto it = ToastList.find(str);
                            it != ToastList.end() && it->second == ref)
                            ToastList.erase(it);
                        if (ref) ref->destroy();
                    });
            });
        });
}

}  // namespace xq
