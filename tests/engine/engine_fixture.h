// A headless engine with the test templates and one behaviour that counts taps.
#pragma once

#include <gtest/gtest.h>

#include "engine/driver.h"

namespace xqtest {
using namespace xq;

// Builds the options for a headless driver: the config points at the assets and the test
// templates, and the setup registers Clicker before it runs the test's own additions.
inline EngineConfig testConfig() {
    EngineConfig c;
    c.assetsDir = XQ_ASSETS_DIR;
    c.templateDirs = {std::string(XQ_TEST_DATA_DIR) + "/templates"};
    return c;
}

struct Clicker : Behaviour {
    std::vector<std::string> clicked;
    // Keeps names in tap order, repeats included.
    void onClick(Node* n) { clicked.push_back(n->name()); }
    void handlers(HandlerTable& t) override { t.on("onClick", this, &Clicker::onClick); }
};

inline DriverOptions testOptions(std::function<void(Engine&)> more = {}) {
    DriverOptions o;
    o.config = testConfig();
    o.setup = [more](Engine& e) {
        e.behaviours().add<Clicker>("Clicker");
        // Calling an empty std::function would throw.
        if (more) more(e);
    };
    return o;
}

}  // namespace xqtest
