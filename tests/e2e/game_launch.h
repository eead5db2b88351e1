// The whole game, headless, launched again and again on one user data folder against a game
// server the test starts: what a player sees from one start of the app to the next.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "account/user_info.h"
#include "app/app.h"
#include "engine/driver.h"
#include "host/host_session.h"
#include "shell/app_context.h"
#include "shell/app_services.h"
#include "tests/server/server_process.h"

namespace xqtest {

class GameLaunch : public ::testing::Test {
protected:
    ~GameLaunch() override { stopGame(); }

    // One launch of the game on the shared user data folder.
    void launch(const std::string& serverUrl, const std::string& initUmeng = "1",
                std::vector<std::string> args = {}) {
        stopGame();
        xq::AppOptions options = xq::parseAppOptions(args);
        xq::DriverOptions o;
        o.config.assetsDir = XQ_ASSETS_DIR;
        o.config.userDataDir = data_.path();
        o.temporaryUserData = false;
        o.setup = [serverUrl, initUmeng, options](xq::Engine& e) {
            xq::RegisterScenes(e, options);
            xq::AppContext& ctx = xq::AppContext::of(e);
            ctx.settings.set("server_url", serverUrl);
            ctx.settings.set("host_init_umeng", initUmeng);
            ctx.settings.set("host_fill_rate", "0");
            ctx.session = std::make_unique<xq::HostSession>(e, ctx.settings, xq::Platform::ANDROID);
        };
        o.scene = xq::DefaultScene();
        d_ = std::make_unique<xq::Driver>(std::move(o));
    }
    // Closing the app: the host session and the account end with the engine, nothing is sent.
    void stopGame() { d_.reset(); }
    // Frames until pred holds; the server answers in real time, so this waits on it too.
    bool until(const std::function<bool()>& pred,
               std::chrono::milliseconds limit = std::chrono::milliseconds(8000)) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            d_->frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    std::string url(const ServerProcess& s) {
        return "http://127.0.0.1:" + std::to_string(s.port());
    }
    xq::App& app() { return xq::AppContext::of(d_->engine()).instance.App(); }
    xq::UserInfo* user() { return xq::AppContext::of(d_->engine()).instance.User(); }
    bool atHome() { return d_->find("home") != nullptr; }

    TempDir data_;
    TempDir serverDir_;
    std::unique_ptr<xq::Driver> d_;
};

}  // namespace xqtest
