// The app services screens call: the sound switches, the platform, and the toast. One App per
// AppContext, reached through its AppInstance.
#pragma once

#include <map>
#include <string>

#include "engine/node.h"

namespace xq {

class Engine;

class App {
public:
    explicit App(Engine& engine) : engine_(engine) {}

    // Music switch and sound-effect switch: 1 on, 0 off.
    int bgSound = 1;
    int effectSound = 1;
    // "android", "ios" or "editor"; only iPhone builds mute around a video.
    std::string platform = "android";

    // Keeps the toast template (the default is "toast").
    void Init(const std::string& ToastInstantiate);
    // Shows str in a toast that slides in, waits and slides out; one toast at a time.
    void OpenToast(const std::string& str);

    std::string panelToastInstantiate = "toast";
    // Toasts on screen by their text.
    std::map<std::string, NodeRef> ToastList;

private:
    Engine& engine_;
};

// The holder of the app services in the context.
class AppInstance {
public:
    explicit AppInstance(Engine& engine) : app(engine) {}
    xq::App& App() { return app; }

private:
    xq::App app;
};

}  // namespace xq
