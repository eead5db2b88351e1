// The whole game, headless, launched on a user data folder the test keeps between launches,
// against a server address the test gives (the real game server, or a peer that answers bad
// bytes). Each launch is a fresh engine: the host session and the account end with it.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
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
#include "tests/support/wait.h"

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
        o.config.screen = screen_;
        o.temporaryUserData = false;
        o.setup = [serverUrl, initUmeng, options, more = settings_, extra = setup_](xq::Engine& e) {
            if (extra) extra(e);
            xq::RegisterScenes(e, options);
            xq::AppContext& ctx = xq::AppContext::of(e);
            ctx.settings.set("server_url", serverUrl);
            ctx.settings.set("host_init_umeng", initUmeng);
            ctx.settings.set("host_fill_rate", "0");
            for (const auto& [k, v] : more) ctx.settings.set(k, v);
            ctx.session = std::make_unique<xq::HostSession>(e, ctx.settings, xq::Platform::ANDROID);
        };
        o.scene = xq::DefaultScene();
        d_ = std::make_unique<xq::Driver>(std::move(o));
    }
    void stopGame() { d_.reset(); }
    // Frames until pred holds; the server answers in real time, so this waits on it too.
    bool until(const std::function<bool()>& pred, std::chrono::milliseconds limit = WAIT_DEADLINE) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            d_->frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The node at path is there and drawn.
    bool shownAt(const std::string& path) {
        xq::Node* n = d_->find(path);
        return n && n->activeInHierarchy();
    }
    // Waits for the node at path to show, then for its opening animation to settle, as a
    // player's finger would.
    bool rest(const std::string& path) {
        if (!until([&] { return shownAt(path); })) return false;
        d_->advance(0.6);
        return true;
    }
    bool gone(const std::string& path, std::chrono::milliseconds limit = WAIT_DEADLINE) {
        return until([&] { return !shownAt(path); }, limit);
    }
    static std::string url(const ServerProcess& s) {
        return "http://127.0.0.1:" + std::to_string(s.port());
    }
    xq::AppContext& context() { return xq::AppContext::of(d_->engine()); }
    xq::App& app() { return context().instance.App(); }
    xq::UserInfo* user() { return &context().instance.User(); }
    xq::KeyValueStore& store() { return d_->engine().store(); }
    bool atHome() { return d_->find("home") != nullptr; }
    bool retryShown() {
        xq::Node* r = d_->find("start/buttonRetry");
        return r && r->activeInHierarchy();
    }
    // How often the game called a host method, from the desktop host's event log.
    int hostCalls(const std::string& method) {
        std::ifstream in(data_.file("analytics.log"));
        int n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.find("\"event\":\"" + method + "\"") != std::string::npos;
        return n;
    }

    // Runs build/xiangqi headless with a script of tests/data/scripts against serverUrl, on the
    // shared user data folder and a settings folder of its own, stderr folded into out; the
    // exit code.
    int runGameBinary(const std::string& serverUrl, const std::string& args,
                      const std::string& script, std::string& out) {
        std::string cmd = "cd '" + config_.path() + "' && SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME='" +
                          config_.path() + "' XIANGQI_DATA_DIR='" + data_.path() +
                          "' XIANGQI_SERVER_URL='" + serverUrl + "' '" + XQ_BUILD_DIR +
                          "/xiangqi' --headless " + args + " --script '" + XQ_TEST_DATA_DIR +
                          "/scripts/" + script + "' 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return -1;
        std::array<char, 4096> buf;
        while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
        int status = pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Settings of every launch over the defaults above (the ads are off unless one turns them
    // on with "host_fill_rate").
    std::vector<std::pair<std::string, std::string>> settings_;
    // The screen of every launch (16:9 unless a test picks another).
    xq::Screen screen_;
    // Runs first in the setup of every launch (a window renderer).
    std::function<void(xq::Engine&)> setup_;
    TempDir data_;
    TempDir serverDir_;
    TempDir config_{"xq-config"};
    std::unique_ptr<xq::Driver> d_;
};

}  // namespace xqtest
