// The wheel's landing on its real template, without a server: whichever slot the server names
// and wherever the wheel stands, it comes to rest with the pointer inside that slot after 6 to 9
// extra turns clockwise, and the pop-up shows what the slot shows.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/driver.h"
#include "menus/panel_spin.h"
#include "menus/register_menus.h"
#include "shell/app_context.h"
#include "shell/audio_manager.h"
#include "shell/layout.h"

namespace xqtest {
using namespace xq;
namespace {

TEST(Spin, EverySlotIsReachedWithThePointerInsideIt) {
    DriverOptions o;
    o.config.assetsDir = XQ_ASSETS_DIR;
    o.setup = [](Engine& e) {
        registerShellBehaviours(e.behaviours());
        registerAudioBehaviours(e.behaviours());
        registerMenus(e);
        e.templates().instantiate("noDestroy");
        e.templates().instantiate("audio");
    };
    Driver d(std::move(o));
    auto* spin = openPanel<PanelSpin>(d.engine(), "PanelSpin");
    ASSERT_NE(spin, nullptr);
    d.frames(2);
    spin->seed(18);
    Node* wheel = d.find("PanelSpin/Content/all/pan");
    // Each slot twice, from wherever the previous spin stopped.
    const char* order[] = {"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8",
                           "p8", "p6", "p4", "p2", "p7", "p5", "p3", "p1"};
    int n = 0;
    for (const char* pos : order) {
        SCOPED_TRACE(pos);
        d.find(std::string("PanelSpin/Content/all/pan/all/") + pos + "/num")
            ->setTextValue(std::to_string(100 * ++n));
        const float before = wheel->rotation();
        // A slot right of the centre is turned to by the short way anticlockwise, one on the
        // left clockwise; then the full turns clockwise.
        const Node* slot = spin->slot(pos);
        const float way = slot->worldPosition().x >= wheel->worldPosition().x ? 1.0f : -1.0f;
        const float toSlot = way * spin->pointerAngle(pos);
        spin->isSpining = true;
        spin->onPlaySpin(pos);
        d.advance(6);
        EXPECT_TRUE(spin->isSpining) << "6.5 s at the least";
        EXPECT_FALSE(d.find("PanelSpin/pop")->activeSelf());
        d.advance(2.1);
        EXPECT_FALSE(spin->isSpining);
        const float turned = wheel->rotation() - before;
        const float rest = turned - toSlot;  // full turns, and the landing offset
        const float turns = -std::round(rest / 360);
        EXPECT_GE(turns, 6);
        EXPECT_LE(turns, 9);
        EXPECT_LE(std::abs(rest + 360 * turns), 18.01f);
        EXPECT_LE(spin->pointerAngle(pos), 18.01f);
        ASSERT_TRUE(d.find("PanelSpin/pop")->activeSelf());
        EXPECT_EQ(d.find("PanelSpin/pop/content/num")->text()->value, std::to_string(100 * n));
        d.back();
        EXPECT_FALSE(d.find("PanelSpin/pop")->activeSelf()) << "the back key closes the pop-up";
        ASSERT_NE(d.find("PanelSpin"), nullptr);
    }
}

}  // namespace
}  // namespace xqtest
