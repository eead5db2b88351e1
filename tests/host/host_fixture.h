// A headless engine with the receiver "NativeController" and the "AdController" on persistent
// nodes, as start-up makes them, and a host whose answers the test scripts. Every static table
// of the bridge and the controller starts empty.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/driver.h"
#include "host/ad_controller.h"
#include "host/native_control.h"
#include "host/native_controller.h"

namespace xqtest {
using namespace xq;

// Records every call; readiness answers are set by the test, asynchronous answers are sent by
// the test through send(), as a phone host would send them later.
struct ScriptedHost : NativeHost {
    std::vector<std::string> calls;
    std::map<std::string, bool> ready{{"IsVideoReady", true}, {"IsFullVideoReady", true}};
    std::string receiver;

    HostValue call(const std::string& method, const std::vector<std::string>& args) override {
        if (method == "Init" && !args.empty()) receiver = args[0];
        calls.push_back(method);
        if (auto it = ready.find(method); it != ready.end()) return it->second;
        return std::monostate{};
    }
    int count(const std::string& method) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), method));
    }
};

class HostTest : public ::testing::Test {
protected:
    HostTest() : driver_(options()) {
        Node* root = driver_.engine().root();
        receiverNode_ = root->addChild("NativeController");
        receiverNode_->setPersistent(true);
        receiver_ = receiverNode_->addBehaviour<NativeController>();
        Node* ads = root->addChild("AdController");
        ads->setPersistent(true);
        ads_ = ads->addBehaviour<AdController>();
        receiver_->control.setHost(&host_);
        receiver_->control.Init(receiverNode_);
        driver_.frames(1);
    }
    static DriverOptions options() {
        DriverOptions o;
        o.config.assetsDir = XQ_ASSETS_DIR;
        o.config.templateDirs = {std::string(XQ_TEST_DATA_DIR) + "/templates"};
        o.setup = [](Engine& e) {
            for (const char* scene : {"game", "menuHome", "colorChoice"})
                e.scenes().add(scene, "host_scene");
        };
        return o;
    }

    // The host's answer: a message to the receiver node it was told about.
    void send(const std::string& callback, const std::string& text) {
        Node* r = driver_.engine().root()->find(host_.receiver);
        ASSERT_NE(r, nullptr) << "the host was not told the receiver";
        r->sendMessage(callback, std::string(text));
    }
    Node* owner(const std::string& name) {
        Node* n = driver_.engine().root()->addChild(name);
        n->setPersistent(true);
        return n;
    }
    // A callback that appends what it hears to into.
    static AdController::Callback into(std::vector<std::string>& out) {
        return [&out](std::string s) { out.push_back(std::move(s)); };
    }

    NativeControl& native() { return receiver_->control; }

    Driver driver_;
    ScriptedHost host_;
    Node* receiverNode_ = nullptr;
    NativeController* receiver_ = nullptr;
    AdController* ads_ = nullptr;
};

}  // namespace xqtest
