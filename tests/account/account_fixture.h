// A headless engine with the account on a persistent "AppState" node, a clock the test sets,
// and the app-wide values reset, so that every test starts from a fresh install.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include "account/user_info.h"
#include "engine/driver.h"
#include "tests/support/wait.h"

namespace xqtest {
using namespace xq;

// A host whose answers the test chooses.
struct ScriptedHost : HostPort {
    std::optional<std::string> ospreyUid, uid;
    std::string loginCode;
    std::vector<std::string> loginAppIds;
    std::optional<std::string> GetOspreyUID() override { return ospreyUid; }
    std::optional<std::string> GetUID() override { return uid; }
    void Login(const std::string& appId, std::function<void(std::string)> answer) override {
        loginAppIds.push_back(appId);
        answer(loginCode);
    }
};

class AccountTest : public ::testing::Test {
protected:
    explicit AccountTest(UserInfo::Config config = {}) : driver_(options()) {
        appState_ = driver_.engine().root()->addChild("AppState");
        appState_->setPersistent(true);
        user_ = appState_->addBehaviour<UserInfo>(config, &host_, [this] { return now_; });
        AppValues& app = user_->values();
        app.FROM = "app_pellam";
        app.VERSION = "1.0.0";
        app.CHANNEL = "tt1";
    }

    static DriverOptions options() {
        DriverOptions o;
        o.config.assetsDir = XQ_ASSETS_DIR;
        return o;
    }
    // Steps the engine until pred holds; false only when it hangs past the deadline.
    bool pumpUntil(const std::function<bool()>& pred) {
        return WaitUntil(pred, WAIT_DEADLINE, [this] { driver_.frames(1); });
    }
    KeyValueStore& store() { return driver_.engine().store(); }
    // A listener owner that the test may destroy.
    Node* owner(const std::string& name) { return driver_.engine().root()->addChild(name); }

    Driver driver_;
    ScriptedHost host_;
    std::chrono::system_clock::time_point now_ =
        std::chrono::system_clock::from_time_t(1'700'000'000);
    Node* appState_ = nullptr;
    UserInfo* user_ = nullptr;
};

}  // namespace xqtest
