// The app services as far as the table needs them today: the sound switches and the toast.
// The start-up wiring (identity, configuration, opponent names) joins this holder later.
#pragma once

#include <map>
#include <string>

#include "engine/node.h"

namespace xq {

class App {
public:
    // Music switch and sound-effect switch: 1 on, 0 off.
    static inline int bgSound = 1;
    static inline int effectSound = 1;
    // "android", "ios" or "editor"; only iPhone builds mute around a video.
    static inline std::string platform = "android";

    // Keeps the toast template (the default is "toast").
    void Init(const std::string& ToastInstantiate);
    // Shows str in a toast that slides in, waits and slides out; one toast at a time.
    void OpenToast(const std::string& str);

    std::string panelToastInstantiate = "toast";
    // Toasts on screen by their text.
    std::map<std::string, NodeRef> ToastList;
};

// Process-wide holder of the app services.
class AppInstance {
public:
    static AppInstance& GetInstance();
    xq::App& App() { return app; }

private:
    xq::App app;
};

}  // namespace xq
