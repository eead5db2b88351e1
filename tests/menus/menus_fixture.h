// A headless app for the menus: the shell's and the table's behaviours (the tools offer), the
// menus, the persistent audio node, and a player account on "AppState" whose record the test
// writes. The game table and home are stand-ins: tests check what the menus hand the table.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/constant_value.h"
#include "account/user_info.h"
#include "engine/driver.h"
#include "engine/log.h"
#include "menus/register_menus.h"
#include "shell/app_context.h"
#include "shell/layout.h"
#include "table/panel_game.h"

namespace xqtest {
using namespace xq;

class MenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLogSink([this](LogLevel, const std::string& line) { logs.push_back(line); });
        DriverOptions o;
        o.config.assetsDir = XQ_ASSETS_DIR;
        o.config.templateDirs = {std::string(XQ_TEST_DATA_DIR) + "/templates"};
        o.config.screen = screen;
        o.setup = [](Engine& e) {
            registerShellBehaviours(e.behaviours());
            registerTable(e);
            registerMenus(e);
            const SCENE_NAME& names = AppContext::of(e).sceneNames;
            e.scenes().add(names.GAME, "menus_table");
            e.scenes().add(names.HOME, "menus_table");
            e.templates().instantiate("noDestroy");
            e.templates().instantiate("audio");
        };
        d = std::make_unique<Driver>(std::move(o));
        Node* state = d->engine().root()->addChild("AppState");
        state->setPersistent(true);
        account = state->addBehaviour<UserInfo>();
        AppContext::of(d->engine()).instance.Init(state, "toast");
        d->frames(1);
    }
    void TearDown() override {
        d.reset();
        setLogSink({});
    }

    UserEntity::User& me() { return account->entity.user; }
    Exchange& ex() { return AppContext::of(d->engine()).exchange; }
    // Fills both tool pools of a kind of game (0 matches, 1 endgames) to n.
    void tools(int pool, int n) {
        for (const std::string& t : {ConstantValue::GAME_RETRY, ConstantValue::GAME_HINT})
            account->SaveGameTool(t, n - account->GetGameTool(t, pool), pool);
    }
    void open(const std::string& scene) {
        ASSERT_TRUE(d->loadScene(scene));
        d->frames(2);
    }
    std::string scene() { return d->engine().sceneName(); }
    std::string text(const std::string& path) {
        Node* n = d->find(path);
        return n && n->text() ? n->text()->value : "(none: " + path + ")";
    }
    std::string sprite(const std::string& path) {
        Node* n = d->find(path);
        return n && n->sprite() ? n->sprite()->name : "(none: " + path + ")";
    }
    bool visible(const std::string& path) {
        Node* n = d->find(path);
        return n && n->activeInHierarchy();
    }
    // The dialog of a template was asked for: shown, or (not built yet) refused with a log line.
    bool requested(const std::string& templateName) {
        if (d->find(templateName)) return true;
        for (const std::string& l : logs)
            if (l.find(templateName) != std::string::npos) return true;
        return false;
    }

    Screen screen;
    std::unique_ptr<Driver> d;
    UserInfo* account = nullptr;
    std::vector<std::string> logs;
};

}  // namespace xqtest
