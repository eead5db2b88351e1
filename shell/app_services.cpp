#include "shell/app_services.h"

#include "engine/engine.h"
#include "engine/log.h"

namespace xq {

namespace {
constexpr float kToastSpeed = 15;  // units per second, each way
constexpr double kToastPause = 0.5;
}  // namespace

AppInstance& AppInstance::GetInstance() {
    static AppInstance instance;
    return instance;
}

void App::Init(const std::string& ToastInstantiate) {
    panelToastInstantiate = ToastInstantiate;
}

void App::OpenToast(const std::string& str) {
    // Step 1. The same text still showing: nothing to add.
    if (auto it = ToastList.find(str); it != ToastList.end() && it->second.alive()) return;
    Engine* e = Engine::instance();
    if (!e) return;
    // Step 2.
    Node* toast = nullptr;
    try {
        toast = e->templates().instantiate(panelToastInstantiate);
    } catch (const std::exception& ex) {
        logError(std::string("toast \"") + str + "\" not shown: " + ex.what());
        return;
    }
    toast->setPersistent(true);
    if (Node* info = toast->find("content/info")) info->setTextValue(str);
    // Step 3.
    for (auto& [text, node] : ToastList)
        if (node) node->destroy();
    ToastList.clear();
    ToastList[str] = toast;
    // Step 4–6.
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
