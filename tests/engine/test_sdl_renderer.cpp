// The offscreen renderer on trees built in code: placement, tint, alpha, slicing, clipping,
// the placeholder for unknown sprites, and screenshots without a display.
#include <gtest/gtest.h>

#include <functional>

#include "engine/engine.h"
#include "engine/sdl_renderer.h"
#include "engine/sdl_sprite_cache.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_display.h"

namespace xqtest {
using namespace xq;
namespace {

namespace fs = std::filesystem;

// Every case runs on the offscreen surface and in a real window (on a private Xvfb when there
// is no display).
class SdlRendererTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        EngineConfig c;
        c.assetsDir = XQ_ASSETS_DIR;
        c.userDataDir = userData_.path();
        c.screen.setSize(540, 960);
        engine = std::make_unique<Engine>(c);
        SdlRendererOptions o;
        if (GetParam()) {
            ASSERT_TRUE(XvfbDisplay::ensure()) << "no display and no Xvfb (scripts/install-deps)";
            o.window = true;
            o.width = 540, o.height = 960;
        }
        if (GetParam()) quiet = std::make_unique<WindowSetup>();
        auto r = std::make_unique<SdlRenderer>(*engine, o);
        renderer = r.get();
        engine->setRenderer(std::move(r));
    }
    uint32_t pixel(int x, int y) {
        int w = 0, h = 0;
        auto px = renderer->capture(*engine, &w, &h);
        return px.at(static_cast<size_t>(y) * w + x) & 0xffffff;
    }
    // A white sliced square of px pixels at world (x, y).
    Node* square(Node* parent, float x, float y, float px, Colour c = {}) {
        Node* n = parent->addChild("sq");
        n->setSprite(Sprite{"white", SpriteMode::Sliced});
        n->setSize({px, px});
        n->setPosition({x, y, 0});
        n->setColour(c);
        return n;
    }
    void TearDown() override {
        engine.reset();
        quiet.reset();
    }
    TempDir userData_{"xq-sdl-renderer"};
    std::unique_ptr<WindowSetup> quiet;
    std::unique_ptr<Engine> engine;
    SdlRenderer* renderer = nullptr;
};

TEST_P(SdlRendererTest, TintAlphaAndPlacementFollowTheNode) {
    // 540 px for 10.8 units: the world origin is pixel (270, 480), 50 px a unit.
    struct Case {
        Colour colour;
        uint32_t want;
    } cases[] = {{{1, 1, 1, 1}, 0xffffff}, {{0, 0, 1, 1}, 0x0000ff}, {{1, 0, 0, 0.5f}, 0x800000}};
    for (auto& c : cases) {
        Node* n = square(engine->root(), 1, 1, 100, c.colour);
        EXPECT_EQ(pixel(320, 430), c.want);
        EXPECT_EQ(pixel(320 + 30, 430), 0u) << "100 px at scale 1 is 1 unit = 50 screen px";
        n->destroy();
        engine->step();
    }
}

// Frames that start from the cached bottom of the tree match frames drawn from scratch,
// whatever changed in between: frames of the changed boxes only, frames drawn whole (a window
// exposed) from the cached layer, and frames of the changed boxes copied from the layer cached
// under a spinner that has turned for a while.
TEST_P(SdlRendererTest, FramesReusingTheUnchangedBottomMatchFreshOnes) {
    Node* table = square(engine->root(), 0, 0, 400, {0.2f, 0.4f, 0.2f, 1});
    Node* group = engine->root()->addChild("group");
    Node* piece = square(group, 1, 1, 120, {0.8f, 0.1f, 0.1f, 1});
    Node* other = square(group, -1, 1, 120, {0.1f, 0.1f, 0.8f, 0.5f});
    Node* spinner = square(engine->root(), 0.5f, 0.5f, 80, {1, 1, 1, 0.7f});
    float turn = 0;
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"nothing below the spinner", [] {}},
        {"the table recoloured",
         [&] {
             table->setColour({0.3f, 0.3f, 0.3f, 1});
         }},
        {"a piece moved",
         [&] {
             piece->setPosition({1.5f, 0.5f, 0});
         }},
        {"their parent moved",
         [&] {
             group->setPosition({-0.4f, 0.2f, 0});
         }},
        {"a piece hidden", [&] { other->setActive(false); }},
        {"a piece shown again", [&] { other->setActive(true); }},
        {"a child added to the table",
         [&] {
             square(table, -2, -2, 60, {1, 1, 0, 1});
         }},
        {"a piece replaced",
         [&] {
             piece->destroy();
             engine->step();
             piece = square(group, 2, -1, 100, {0.9f, 0.5f, 0.1f, 1});
         }},
        {"the spinner's sprite changed",
         [&] {
             spinner->setSize({60, 60});
         }},
    };
    int w = 0, h = 0;
    renderer->capture(*engine, &w, &h);
    enum Mode { Boxes, Exposed, Layered };
    for (Mode mode : {Boxes, Exposed, Layered}) {
        const bool exposed = mode == Exposed;
        auto frame = [&] {
            if (exposed) engine->requestWholeFrame();
            return renderer->capture(*engine, &w, &h);
        };
        for (auto& c : cases) {
            // A frame where only the spinner turned leaves the rest cached; past 30 of them the
            // layer under the spinner is cached too.
            for (int i = 0; i < (mode == Layered ? 40 : 1); ++i) {
                spinner->setRotation(turn += 15);
                frame();
            }
            c.change();
            spinner->setRotation(turn += 15);
            auto reused = frame();
            if (exposed) {
                EXPECT_EQ(renderer->lastDrawnShare(), 1) << c.what;
            }
            engine->requestRedraw();
            auto fresh = renderer->capture(*engine, &w, &h);
            ASSERT_EQ(reused.size(), fresh.size()) << c.what;
            EXPECT_TRUE(reused == fresh) << c.what << (exposed ? " (drawn whole)" : "");
        }
    }
}

// A frame that redraws only the boxes of the nodes that changed (dirty rectangles) has the
// pixels of the same frame drawn whole.
TEST_P(SdlRendererTest, DirtyRectanglesGiveThePixelsOfAWholeFrame) {
    // Translucent sprites on the black above the table: the first node of the frame, and one
    // drawn later that is the first of its own rectangle.
    auto shadow = [&](float x, float y) {
        Node* n = engine->root()->addChild("shadow");
        n->setSprite(Sprite{"shadow"});
        n->setPosition({x, y, 0});
        return n;
    };
    Node* first = shadow(-3, 8);
    Node* table = square(engine->root(), 0, 0, 1200, {0.2f, 0.4f, 0.2f, 1});
    Node* later = shadow(3, 8.3f);
    Node* piece = square(engine->root(), 1, 1, 120, {0.8f, 0.1f, 0.1f, 1});
    Node* glass = square(engine->root(), 0.6f, 0.8f, 140, {0.1f, 0.1f, 0.8f, 0.5f});
    Node* label = engine->root()->addChild("label");
    label->setText(Text{"将军", 40});
    label->setPosition({-2, -2, 0});
    Node* view = engine->root()->addChild("view");
    view->setSize({300, 200});
    view->setPosition({-1.5f, 3, 0});
    view->setClipsChildren(true);
    Node* content = view->addChild("content");
    square(content, 0, 0.5f, 150, {1, 1, 0, 1});
    Node* spinner = square(engine->root(), -3, -5, 80, {1, 1, 1, 0.7f});
    float turn = 0;
    struct Case {
        const char* what;
        std::function<void()> change;
        bool partial = true;
    } cases[] = {
        {"nothing", [] {}},
        {"a piece moved under a translucent one",
         [&] {
             piece->setPosition({0.4f, 0.5f, 0});
         }},
        {"a sprite turned", [&] { spinner->setRotation(turn += 33); }},
        {"the first node moved",
         [&] {
             first->setPosition({-2.6f, 8.1f, 0});
         }},
        {"a later one alone on black moved",
         [&] {
             later->setPosition({2.5f, 8.2f, 0});
         }},
        {"a text changed", [&] { label->setTextValue("将"); }},
        {"a piece hidden", [&] { glass->setActive(false); }},
        {"a piece shown again", [&] { glass->setActive(true); }},
        {"the clipped content scrolled",
         [&] {
             content->setPosition({0.7f, -0.6f, 0});
         }},
        {"a piece added",
         [&] {
             square(engine->root(), 2, -3, 90, {0.9f, 0.5f, 0.1f, 1});
         }},
        {"a piece destroyed", [&] { piece->destroy(); }},
        {"a piece drawn on top now", [&] { glass->setSortOrder(5); }},
        {"two far corners",
         [&] {
             spinner->setColour({1, 0, 0, 1});
             view->setPosition({-1.4f, 3, 0});
         }},
        {"the table recoloured",
         [&] {
             table->setColour({0.3f, 0.3f, 0.3f, 1});
         },
         false},
    };
    int w = 0, h = 0;
    renderer->capture(*engine, &w, &h);
    for (auto& c : cases) {
        c.change();
        auto partial = renderer->capture(*engine, &w, &h);
        double share = renderer->lastDrawnShare();
        engine->requestRedraw();
        auto whole = renderer->capture(*engine, &w, &h);
        ASSERT_EQ(partial.size(), whole.size()) << c.what;
        EXPECT_TRUE(partial == whole) << c.what;
        // A window may draw through a GPU, which always draws whole.
        if (!GetParam()) {
            EXPECT_EQ(share < 0.3, c.partial) << c.what << ": share " << share;
        }
    }
}

// A frame whose first node is an opaque picture over the whole screen skips its clear to
// black; one that leaves any pixel of the screen to the clear still shows black there, not
// the frame before.
TEST_P(SdlRendererTest, TheClearUnderAScreenWidePictureShowsWhereItDoesNotReach) {
    struct Case {
        const char* what;
        const char* sprite;
        float x, px;  // world x, world pixels wide
        Colour colour;
        bool clipped;
        uint32_t left, middle;  // pixels (0, 480) and (270, 480)
    } cases[] = {
        {"a solid colour over all of it",
         "white",
         0,
         1100,
         {1, 1, 1, 1},
         false,
         0xffffff,
         0xffffff},
        {"a pixel short on the left", "white", 0.02f, 1080, {1, 1, 1, 1}, false, 0, 0xffffff},
        {"translucent", "white", 0, 1100, {1, 1, 1, 0.5f}, false, 0x808080, 0x808080},
        {"inside a clip", "white", 0, 1100, {1, 1, 1, 1}, true, 0, 0xffffff},
    };
    int w = 0, h = 0;
    for (auto& c : cases) {
        Node* parent = engine->root();
        if (c.clipped) {
            parent = parent->addChild("view");
            parent->setSize({1000, 2000});
            parent->setClipsChildren(true);
        }
        // The frame before shows red everywhere; then the node becomes the case's.
        Node* bg = square(engine->root(), 0, 0, 2000, {1, 0, 0, 1});
        EXPECT_EQ(pixel(0, 480), 0xff0000u) << c.what;
        if (c.clipped) bg->setParent(parent);
        bg->setPosition({c.x, 0, 0});
        bg->setSize({c.px, 2000});
        bg->setColour(c.colour);
        engine->requestRedraw();
        auto alone = renderer->capture(*engine, &w, &h);
        EXPECT_EQ(alone.at(480 * w) & 0xffffff, c.left) << c.what;
        EXPECT_EQ(alone.at(480 * w + 270) & 0xffffff, c.middle) << c.what;
        // The same frame cleared first: a speck drawn before it, off the screen.
        Node* speck = square(engine->root(), -20, 0, 10, {1, 1, 1, 1});
        speck->setSortOrder(-1);
        engine->requestRedraw();
        EXPECT_TRUE(alone == renderer->capture(*engine, &w, &h)) << c.what;
        speck->destroy();
        (c.clipped ? parent : bg)->destroy();
        engine->step();
    }
}

// A picture the renderer paints opaquely over every pixel is a cover: what lies under it is
// neither drawn nor framed, and shows as it stands once the cover goes.
TEST_P(SdlRendererTest, WhatLiesUnderAnOpaqueScreenWidePictureIsNotDrawn) {
    struct Case {
        const char* what;
        float x, px, degrees;  // world x, world pixels wide, turn
        Colour colour;
        bool clipped, covers;
    } cases[] = {
        {"a solid colour over all of it", 0, 1100, 0, {0, 0, 1, 1}, false, true},
        {"just the screen's width", 0, 1080, 0, {0, 0, 1, 1}, false, true},
        {"a pixel short on the left", 0.02f, 1080, 0, {0, 0, 1, 1}, false, false},
        {"translucent", 0, 1100, 0, {0, 0, 1, 0.99f}, false, false},
        {"turned", 0, 3000, 10, {0, 0, 1, 1}, false, false},
        {"inside a clip", 0, 1100, 0, {0, 0, 1, 1}, true, false},
    };
    for (auto& c : cases) {
        Node* under = square(engine->root(), -2, 0, 100, {1, 0, 0, 1});
        Node* parent = engine->root();
        if (c.clipped) {
            parent = parent->addChild("view");
            parent->setSize({1000, 2000});
            parent->setClipsChildren(true);
        }
        Node* cover = square(parent, c.x, 0, c.px, c.colour);
        cover->setSize({c.px, 2000});
        cover->setRotation(c.degrees);
        engine->step();
        EXPECT_EQ(renderer->coversScreen(*engine, *cover), c.covers) << c.what;
        EXPECT_EQ(engine->coverIndex() > 0, c.covers) << c.what;
        EXPECT_EQ(engine->covered(under), c.covers) << c.what;
        // The square moves under it: a frame drawn all the same draws nothing, and the
        // cover's pixels stay.
        under->setPosition({2, 0, 0});
        engine->step();
        if (c.covers) {
            renderer->render(*engine);
            EXPECT_EQ(renderer->lastDrawnShare(), 0) << c.what << ": nothing drawn";
            EXPECT_EQ(pixel(370, 480), 0x0000ffu) << c.what;
        }
        (c.clipped ? parent : cover)->destroy();
        engine->step();
        EXPECT_EQ(pixel(370, 480), 0xff0000u) << c.what << ": the square where it went";
        EXPECT_EQ(pixel(170, 480), 0u) << c.what << ": not where it was";
        under->destroy();
        engine->step();
    }
}

// Past the budget, a whole frame lets go of the pictures it does not show; one that shows
// again loads again and draws as before.
TEST_P(SdlRendererTest, PicturesNoFrameShowsAreLetGoPastTheBudget) {
    // Drawn at twice their size, the pictures are kept whole (not shrunk to the window).
    auto picture = [&](const char* name) {
        Node* n = engine->root()->addChild(name);
        n->setSprite(Sprite{name});
        n->setScale({2, 2, 1});
        return n;
    };
    Node* home = picture("bg_home");
    picture("bg_table");
    picture("board");
    int w = 0, h = 0;
    auto both = renderer->capture(*engine, &w, &h);
    const size_t kept = renderer->spriteBytes();
    ASSERT_GT(kept, SpriteCache::kBudget) << "two 1080 x 1920 pictures and the board, all shown";
    home->setActive(false);
    engine->requestRedraw();
    renderer->capture(*engine, &w, &h);
    EXPECT_LE(renderer->spriteBytes(), SpriteCache::kBudget);
    EXPECT_LT(renderer->spriteBytes(), kept);
    home->setActive(true);
    engine->requestRedraw();
    EXPECT_TRUE(renderer->capture(*engine, &w, &h) == both);
}

TEST_P(SdlRendererTest, RotationAndScaleTurnTheSprite) {
    Node* n = square(engine->root(), 0, 0, 100);
    n->setSize({200, 40});
    n->setScale(0.5f);
    EXPECT_EQ(pixel(270 + 20, 480), 0xffffffu);
    EXPECT_EQ(pixel(270, 480 + 20), 0u);
    n->setRotation(90);
    EXPECT_EQ(pixel(270 + 20, 480), 0u);
    EXPECT_EQ(pixel(270, 480 + 20), 0xffffffu);
}

// A turned translucent sprite is drawn by hand in software: the pixels are those SDL's own
// turn gives (the same sprite at an alpha just under 1, which rounds to 255, takes SDL's path).
TEST_P(SdlRendererTest, ATurnedSpriteDrawnByHandGivesThePixelsOfSdlsTurn) {
    square(engine->root(), 0, 0, 1000, {0.2f, 0.5f, 0.3f, 1});
    Node* ring = engine->root()->addChild("ring");
    ring->setSprite(Sprite{"chess_turn"});
    struct Case {
        float degrees, scale;
        Vec3 at;
    } cases[] = {{-3, 1.6f, {0, 0, 0}},
                 {-47.5f, 1.6f, {0.013f, -0.021f, 0}},
                 {-133.3f, 1, {1.1f, 2, 0}},
                 {-181, 2.3f, {-2.05f, -1.3f, 0}},
                 {-271.7f, 1.6f, {5.3f, 9.4f, 0}},
                 {12.25f, 0.7f, {-5.2f, 0.3f, 0}}};
    int w = 0, h = 0;
    for (auto& c : cases) {
        ring->setRotation(c.degrees);
        ring->setScale(c.scale);
        ring->setPosition(c.at);
        ring->setColour({1, 1, 1, 1});
        engine->requestRedraw();
        auto byHand = renderer->capture(*engine, &w, &h);
        ring->setColour({1, 1, 1, 0.999f});
        engine->requestRedraw();
        auto bySdl = renderer->capture(*engine, &w, &h);
        ASSERT_EQ(byHand.size(), bySdl.size());
        size_t differ = 0;
        for (size_t i = 0; i < byHand.size(); ++i) differ += byHand[i] != bySdl[i];
        EXPECT_EQ(differ, 0u) << c.degrees << " degrees at scale " << c.scale;
    }
}

TEST_P(SdlRendererTest, PivotAndFillPlaceTheSpriteFromItsAnchor) {
    // A 200 x 40 px bar (100 x 20 screen px) at the origin, pixel (270, 480).
    struct Case {
        const char* what;
        Vec2 pivot;
        float fill, rotation;
        bool sliced;
        std::vector<std::pair<int, int>> white, black;  // screen offsets from the origin
    } cases[] = {
        {"centred", {0.5f, 0.5f}, 1, 0, true, {{-45, 0}, {45, 0}}, {{-55, 0}, {55, 0}}},
        {"left end", {0, 0.5f}, 1, 0, true, {{5, 0}, {95, 0}}, {{-5, 0}, {105, 0}}},
        {"bottom left", {0, 0}, 1, 0, true, {{5, -5}, {95, -15}}, {{5, 5}, {5, -25}}},
        {"a quarter full", {0, 0.5f}, 0.25f, 0, true, {{5, 0}, {20, 0}}, {{30, 0}, {95, 0}}},
        {"simple sprite, half", {0, 0.5f}, 0.5f, 0, false, {{5, 0}, {45, 0}}, {{55, 0}}},
        {"empty", {0, 0.5f}, 0, 0, true, {}, {{5, 0}, {50, 0}}},
        {"turned about its left end",
         {0, 0.5f},
         0.5f,
         90,
         true,
         {{0, -5}, {0, -45}},
         {{0, -55}, {5, 5}}},
    };
    for (auto& c : cases) {
        Node* n = engine->root()->addChild("bar");
        n->setSprite(
            Sprite{"white", c.sliced ? SpriteMode::Sliced : SpriteMode::Simple, c.pivot, c.fill});
        n->setSize({200, 40});
        if (!c.sliced) n->setScale(Vec3{200.0f / 8, 40.0f / 8, 1});
        n->setRotation(c.rotation);
        for (auto [dx, dy] : c.white)
            EXPECT_EQ(pixel(270 + dx, 480 + dy), 0xffffffu) << c.what << " at " << dx << "," << dy;
        for (auto [dx, dy] : c.black)
            EXPECT_EQ(pixel(270 + dx, 480 + dy), 0u) << c.what << " at " << dx << "," << dy;
        n->destroy();
        engine->step();
    }
}

TEST_P(SdlRendererTest, ClipRectangleCutsTheDescendants) {
    Node* area = engine->root()->addChild("scroll");
    area->setSize({100, 100});
    area->setClipsChildren(true);
    square(area, 0, 0, 400);
    EXPECT_EQ(pixel(270 + 20, 480), 0xffffffu);
    EXPECT_EQ(pixel(270 + 40, 480), 0u) << "outside the 100 px (50 screen px) viewport";
    area->setClipsChildren(false);
    EXPECT_EQ(pixel(270 + 40, 480), 0xffffffu);
}

TEST_P(SdlRendererTest, SlicedSpriteKeepsItsCornersAtAnySize) {
    Node* n = engine->root()->addChild("button");
    n->setSprite(Sprite{"button_green", SpriteMode::Sliced});
    n->setSize({800, 100});
    uint32_t middle = pixel(270, 480);
    EXPECT_NE(middle, 0u);
    // The stretched centre is the same colour along the whole width.
    EXPECT_EQ(pixel(270 + 100, 480), middle);
    EXPECT_EQ(pixel(270 + 210, 480), 0u) << "800 px is 400 screen px wide";
}

TEST_P(SdlRendererTest, UnknownSpriteDrawsAMagentaPlaceholder) {
    Node* n = engine->root()->addChild("odd");
    n->setSprite(Sprite{"no_such_sprite"});
    n->setSize({100, 100});
    EXPECT_EQ(pixel(270, 480) & 0x00ff00, 0u);
    EXPECT_GT(pixel(270, 480) >> 16 & 0xff, 0x80u);
    EXPECT_EQ(renderer->placeholderCount(), 1u);
}

TEST_P(SdlRendererTest, ScreenshotWritesAPngWithoutADisplay) {
    square(engine->root(), 0, 0, 100);
    // One file per renderer kind: the two cases may run at the same time.
    fs::path f = fs::path(XQ_BUILD_DIR) / "screenshots" /
                 (GetParam() ? "renderer_square_window.png" : "renderer_square.png");
    fs::remove(f);
    ASSERT_TRUE(renderer->screenshot(*engine, f));
    EXPECT_GT(fs::file_size(f), 100u);
    EXPECT_FALSE(renderer->screenshot(*engine, "/proc/no/such/dir/x.png"));
}

TEST_P(SdlRendererTest, SerifAndSansFacesDrawDifferently) {
    Node* n = engine->root()->addChild("t");
    n->setText(Text{"車馬炮", 80, TextAlign::Center, {1, 1, 1, 1}, TextFace::Sans});
    int w = 0, h = 0;
    auto sans = renderer->capture(*engine, &w, &h);
    n->setText(Text{"車馬炮", 80, TextAlign::Center, {1, 1, 1, 1}, TextFace::Serif});
    auto serif = renderer->capture(*engine, &w, &h);
    EXPECT_NE(sans, serif);
    n->setText(Text{"車馬炮", 80, TextAlign::Left, {1, 1, 1, 1}, TextFace::Serif});
    EXPECT_EQ(pixel(270 - 10, 480), 0u) << "left-aligned text starts at the node";
}

INSTANTIATE_TEST_SUITE_P(Paths, SdlRendererTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Window" : "Offscreen"; });

}  // namespace
}  // namespace xqtest
