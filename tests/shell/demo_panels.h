// Test-only panels and a headless driver with the persistent key monitor, a screen scene
// ("demo") and a dialog template.
#pragma once

#include <gtest/gtest.h>

#include "engine/driver.h"
#include "shell/app_context.h"
#include "shell/key_monitor.h"
#include "shell/layout.h"
#include "shell/panel_base.h"

namespace xqtest {
using namespace xq;

// Keeps what it was given at start so that a test can read it after opening, and closes with a
// string payload, which reaches the opener through its agent.
struct PanelDemoDialog : PanelBase {
    std::vector<std::string> events;
    std::string titleSeen;
    size_t agentsSeen = 0;
    void onStart(bool done) override {
        events.push_back(done ? "onStart(true)" : "onStart(false)");
        // Place, title and agent count are taken on the call with false alone; the call with true
        // just leaves its event.
        if (done) return;
        node()->setPosition({0, 1, -4});
        // The cast throws unless "title" holds exactly a std::string, so an opener has to wrap a
        // literal as PanelDemoScreen does. Without an argument or a title, titleSeen stays empty.
        if (auto* args = GetArgument())
            if (auto it = args->find("title"); it != args->end())
                titleSeen = std::any_cast<std::string>(it->second);
        agentsSeen = ac.size() + ac2.size();
    }
    void onKeyCodeBack() override { closeWith(std::string("cancel")); }
    void onButtonDown(Node* item) {
        closeWith(std::string(item->name() == "sure" ? "sure" : "cancel"));
    }
    void handlers(HandlerTable& t) override {
        t.on("onButtonDown", this, &PanelDemoDialog::onButtonDown);
    }
};

struct PanelDemoScreen : PanelBase {
    int backs = 0, touches = 0;
    std::vector<std::string> payloads;
    void onKeyCodeBack() override { ++backs; }
    void onTouchDown() override { ++touches; }
    void onButtonDown(Node* item) {
        if (item->name() != "open") return;
        // The argument is set after the panel is opened, which works because the dialog reads it
        // later, in onStart. The agent captures this screen, so the screen has to be alive when
        // the dialog reports its end.
        openPanel<PanelDemoDialog>("shell_dialog")
            ->SetAgent([this](PANEL_AGENT e, const Payload& v) {
                if (e == PANEL_AGENT::DESTROY) payloads.push_back(payloadText(v));
            })
            ->SetArgument({{"title", std::string("hello")}});
    }
    void handlers(HandlerTable& t) override {
        t.on("onButtonDown", this, &PanelDemoScreen::onButtonDown);
    }
};

struct PanelPlain : PanelBase {
    std::vector<std::string> events;
    void onStart(bool done) override {
        events.push_back(done ? "onStart(true)" : "onStart(false)");
    }
    void update(double) override {
        // A run of frames leaves one "update" entry, so the list shows the order of calls and does
        // not grow with time.
        if (events.empty() || events.back() != "update") events.push_back("update");
    }
};

inline DriverOptions demoOptions() {
    DriverOptions o;
    o.config.assetsDir = XQ_ASSETS_DIR;
    o.config.templateDirs = {std::string(XQ_TEST_DATA_DIR) + "/templates"};
    o.setup = [](Engine& e) {
        registerShellBehaviours(e.behaviours());
        e.behaviours().add<PanelDemoDialog>("PanelDemoDialog");
        e.behaviours().add<PanelDemoScreen>("PanelDemoScreen");
        e.behaviours().add<PanelPlain>("PanelPlain");
        e.scenes().add("demo", "shell_screen", "PanelDemoScreen");
        e.templates().instantiate("shell_persistent");
        AppContext::of(e).locker.init();  // found while the persistent tree is loaded
    };
    o.scene = "demo";
    return o;
}

inline PanelDemoScreen* screenPanel(Driver& d) {
    Node* n = d.find("demo");
    return n ? n->getBehaviour<PanelDemoScreen>() : nullptr;
}

// Null when no dialog is open, which tests also use to check that it has closed.
inline PanelDemoDialog* dialogPanel(Driver& d) {
    Node* n = d.find("PanelDemoDialog");
    return n ? n->getBehaviour<PanelDemoDialog>() : nullptr;
}

}  // namespace xqtest
