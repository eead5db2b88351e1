/*
 * Checks how node trees are built from named templates: independence of copies, sprite fields, tap
 * routing, load errors and screen anchoring. Each test makes its own Driver, asks its engine's
 * Templates for a tree by name and reads nodes by paths relative to the tree's root. Taps go
 * through the driver instead, with paths that begin at the board node itself.
 */
#include <gtest/gtest.h>

#include "engine/driver.h"
#include "tests/engine/engine_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

TEST(Templates, InstantiatedTwiceGivesTwoIndependentTrees) {
    Driver d(xqtest::testOptions());
    Templates& t = d.engine().templates();
    Node* a = t.instantiate("engine_board");
    Node* b = t.instantiate("engine_board");
    ASSERT_NE(a, b);
    Node* red = a->find("content/players/red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->sprite()->name, "mask");
    EXPECT_EQ(red->sprite()->mode, SpriteMode::Sliced);
    EXPECT_EQ(red->text()->value, "红");
    EXPECT_EQ(red->size(), (Vec2{100, 100}));
    EXPECT_FALSE(a->find("content/players/black")->activeSelf());
    EXPECT_NEAR(red->worldPosition().x, 2.0f, 1e-5);  // (1, 2) + 2 × 0.5
    // Moves the node in the first tree only; if the two trees shared it, the x read from b below
    // would be 0 too.
    red->setPosition({0, 0, 0});
    EXPECT_NE(b->find("content/players/red")->position().x, 0.0f);
}

TEST(Templates, SpritePivotAndFillAreRead) {
    Driver d(xqtest::testOptions());
    Node* bar = d.engine().templates().instantiate("engine_bar");
    const Sprite* track = bar->find("track")->sprite();
    const Sprite* fill = bar->find("fill")->sprite();
    ASSERT_TRUE(track && fill);
    EXPECT_EQ(track->pivot, (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(track->fill, 1.0f);
    EXPECT_EQ(fill->pivot, (Vec2{0, 0.5f}));
    EXPECT_EQ(fill->fill, 0.25f);
}

TEST(Templates, TapReachesTheOwningBehavioursHandler) {
    Driver d(xqtest::testOptions());
    Node* board = d.engine().templates().instantiate("engine_board");
    // The Clicker sits on the board's root while the tap lands on a descendant, so the click has
    // to find its handler further up the tree.
    auto* clicker = board->getBehaviour<xqtest::Clicker>();
    ASSERT_NE(clicker, nullptr);
    EXPECT_TRUE(d.tap("board/content/players/red"));
    EXPECT_FALSE(d.tap("board/content/players/black"));  // inactive
    EXPECT_EQ(clicker->clicked, (std::vector<std::string>{"red"}));
}

TEST(Templates, ErrorsNameTheFileAndTheNode) {
    Driver d(xqtest::testOptions());
    struct Case {
        const char* name;
        const char* file;
        const char* node;
        const char* what;
    } cases[] = {
        {"engine_bad_handler", "engine_bad_handler.json", "root/a/b",
         "unknown handler \"onMissing\""},
        {"engine_bad_field", "engine_bad_field.json", "root/a/b", "unknown field \"pso\""},
        {"engine_bad_type", "engine_bad_type.json", "root/a",
         "unknown behaviour type \"NoSuchThing\""},
        {"engine_bad_pos", "engine_bad_pos.json", "root/a", "\"pos\""},
        {"engine_bad_order", "engine_bad_order.json", "root/a", "\"order\" must be an integer"},
        {"engine_bad_json", "engine_bad_json.json", "", "not valid JSON"},
        {"engine_nowhere", "engine_nowhere.json", "", "no such template"},
    };
    for (auto& c : cases) {
        size_t before = d.engine().root()->childCount();
        try {
            d.engine().templates().instantiate(c.name);
            // Records the failure without leaving the test, so the remaining cases and the
            // leftover check still run.
            ADD_FAILURE() << c.name << " did not fail";
        } catch (const TemplateError& e) {
            std::string msg = e.what();
            EXPECT_NE(msg.find(c.file), std::string::npos) << msg;
            // With a node path the message must contain it in quotes. With an empty path the
            // search is for two adjacent quotes and the result is compared with 0, so not finding
            // them passes.
            EXPECT_NE(msg.find(std::string("\"") + c.node + "\""),
                      c.node[0] ? std::string::npos : 0)
                << msg;
            EXPECT_NE(msg.find(c.what), std::string::npos) << msg;
        }
        // The count is taken after one more frame, so a partly built tree that goes away during
        // that frame is not counted as left over.
        d.frames(1);
        EXPECT_EQ(d.engine().root()->childCount(), before) << c.name << " left nodes behind";
    }
}

TEST(Templates, AnchorsPlaceNodesAtScreenEdges) {
    Driver d(xqtest::testOptions());
    Node* board = d.engine().templates().instantiate("engine_board");
    Node* top = board->find("top");
    // 1080 × 1920: 19.2 units high, so the top edge is at 9.6; 96 design px are 0.96 units.
    EXPECT_NEAR(top->worldPosition().y, 9.6f - 0.96f, 1e-4);
    Screen tall;
    tall.setSize(1080, 2340);
    // The tree already exists here, so its anchored nodes must follow the new screen. At 2340 px
    // the view is 23.4 units high with its top at 11.7; 96 of 1920 design px are 5% of that, 1.17,
    // which puts the node at 10.53.
    d.engine().setScreen(tall);
    EXPECT_NEAR(top->worldPosition().y, 11.7f - 96 * 23.4f / 1920, 1e-4);
}

}  // namespace
}  // namespace xqtest
