// The demo scene drawn offscreen: real templates, real sprite book, real fonts.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <set>

#include "app/app.h"
#include "engine/driver.h"
#include "engine/sdl_renderer.h"
#include "tests/support/xvfb_display.h"

namespace xqtest {
using namespace xq;
namespace {

namespace fs = std::filesystem;

// Draws the demo scene and judges the pixels by average colour at places looked up through scene
// nodes, so no stored reference image is needed. In the fixture, capture() fills a Frame,
// pixelsOf() turns a node's world position into a pixel, and mean() and distance() compare the
// areas found there. SetUp gives the Driver an offscreen renderer, which the engine then owns. The
// last test shows the same scene in a real window, with its renderer installed during engine setup
// instead.
struct Frame {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    // Pixels are stored row by row. Nothing is checked here, so x and y must lie inside the frame.
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    // Mean of each channel over a square of side 2r around (x, y).
    std::array<double, 3> mean(Vec2 c, int r) const {
        std::array<double, 3> m{};
        int n = 0;
        // The upper ends are excluded, so r = 30 averages 60 by 60 = 3600 pixels. r must be above
        // zero, or n stays 0 and the division has no meaning. The shifts of 16, 8 and 0 put red,
        // green and blue in m[0], m[1] and m[2].
        for (int y = int(c.y) - r; y < int(c.y) + r; ++y)
            for (int x = int(c.x) - r; x < int(c.x) + r; ++x, ++n)
                for (int k = 0; k < 3; ++k) m[k] += (at(x, y) >> (16 - 8 * k)) & 0xff;
        for (auto& v : m) v /= n;
        return m;
    }
};

// Sums the differences of the three channels, from 0 to 765: (200, 40, 40) against (180, 50, 40)
// gives 30. The thresholds in the tests are on this scale.
double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

class RenderDemo : public ::testing::Test {
protected:
    void SetUp() override {
        DriverOptions o;
        o.config.assetsDir = XQ_ASSETS_DIR;
        o.setup = [](Engine& e) { RegisterScenes(e, AppOptions{}); };
        o.scene = "demo";
        d = std::make_unique<Driver>(std::move(o));
        auto r = std::make_unique<SdlRenderer>(d->engine());
        // The plain pointer is taken before ownership moves to the engine, and is valid only while
        // d keeps that engine alive.
        renderer = r.get();
        d->engine().setRenderer(std::move(r));
    }
    Frame capture() {
        Frame f;
        f.px = renderer->capture(d->engine(), &f.w, &f.h);
        return f;
    }
    Vec2 pixelsOf(const std::string& path) {
        Node* n = d->find(path);
        // ASSERT needs a function returning void, so a missing node is recorded as a failure and
        // the origin is used to carry on.
        EXPECT_NE(n, nullptr) << path;
        Vec3 p = n ? n->worldPosition() : Vec3{};
        return d->engine().screen().toPixels({p.x, p.y});
    }
    std::unique_ptr<Driver> d;
    SdlRenderer* renderer = nullptr;
};

TEST_F(RenderDemo, DrawsTheOpeningAndTheDialogAndSavesScreenshots) {
    fs::path dir = fs::path(XQ_BUILD_DIR) / "screenshots";
    ASSERT_TRUE(d->screenshot(dir / "demo_dialog.png"));
    // Taken before the tap closes the dialog, since the last check needs the same square in both
    // states.
    Frame withDialog = capture();
    ASSERT_EQ(withDialog.w, 1080);
    ASSERT_EQ(withDialog.h, 1920);
    std::set<uint32_t> colours(withDialog.px.begin(), withDialog.px.end());
    EXPECT_GT(colours.size(), 1000u) << "the frame is (nearly) blank";

    ASSERT_TRUE(d->tap("demo/dialog/Content/sure"));
    EXPECT_FALSE(d->find("demo/dialog")->activeSelf());
    ASSERT_TRUE(d->screenshot(dir / "demo_board.png"));
    Frame board = capture();
    // A nearly uniform image would compress to far less than this.
    EXPECT_TRUE(fs::file_size(dir / "demo_board.png") > 100000);
    EXPECT_EQ(renderer->placeholderCount(), 0u);

    // Distinct sprites draw differently: red and black discs, the lifted piece, the lit ring,
    // the dimmed area under the dialog.
    auto red = board.mean(pixelsOf("demo/board/pieces/red_che1"), 30);
    auto black = board.mean(pixelsOf("demo/board/pieces/black_che1"), 30);
    auto held = board.mean(pixelsOf("demo/board/pieces/red_pao2"), 30);
    auto plain = board.mean(pixelsOf("demo/board/pieces/red_pao1"), 30);
    EXPECT_GT(distance(red, black), 40);
    EXPECT_GT(distance(held, plain), 15);
    Vec2 ringAt = pixelsOf("demo/board/pieces/black_ma2");
    // The sample lies 52 pixels right of the piece's centre and is only 8 pixels wide, to stay on
    // the ring. The next line takes the same offset at a piece without one.
    auto ring = board.mean({ringAt.x + 52, ringAt.y}, 4);
    auto noRing = board.mean({pixelsOf("demo/board/pieces/black_ma1").x + 52, ringAt.y}, 4);
    // Channel 1 is green and channel 0 red, so a white or grey spot, with both alike, would fail.
    EXPECT_GT(ring[1] - ring[0], 40) << "the ring is green";
    EXPECT_GT(distance(ring, noRing), 60);
    // One empty square is compared with itself across the two frames, so the pieces play no part
    // in the difference.
    Vec2 empty = pixelsOf("demo/board/cells/c44");
    EXPECT_GT(distance(board.mean(empty, 10), withDialog.mean(empty, 10)), 60);
}

TEST_F(RenderDemo, TextsAreDrawnInTheirColourAndFollowTheirValue) {
    // The dialog is closed first so that it does not affect the area being sampled.
    d->tap("demo/dialog/Content/sure");
    Vec2 at = pixelsOf("demo/status");
    auto before = capture().mean(at, 20);
    // Only the text changes between the two captures, and both use the point worked out before, so
    // the difference comes from the glyphs.
    d->find("demo/status")->setTextValue("");
    auto blank = capture().mean(at, 20);
    EXPECT_GT(distance(before, blank), 20) << "the status text leaves a mark";
}

}  // namespace
}  // namespace xqtest

namespace xqtest {
using namespace xq;
namespace {

// A real window: on the display in DISPLAY, else on a private Xvfb.
TEST(RenderDemoWindow, WindowRendererShowsTheSceneAndTakesAScreenshot) {
    // This has to succeed before the Driver is built, because the engine setup opens the window.
    ASSERT_TRUE(XvfbDisplay::ensure()) << "no display and no Xvfb (scripts/install-deps)";
    WindowSetup quiet;
    DriverOptions o;
    o.config.assetsDir = XQ_ASSETS_DIR;
    o.setup = [](Engine& e) {
        SdlRendererOptions w;
        w.window = true;
        w.width = 540, w.height = 960;
        e.setRenderer(std::make_unique<SdlRenderer>(e, w));
        RegisterScenes(e, AppOptions{});
    };
    o.scene = "demo";
    Driver d(std::move(o));
    // The screen takes its size from the window, half the 1080 by 1920 of the offscreen frames.
    EXPECT_EQ(d.engine().screen().width, 540);
    d.advance(0.5);
    fs::path f = fs::path(XQ_BUILD_DIR) / "screenshots" / "window_demo.png";
    ASSERT_TRUE(d.screenshot(f));
    // The cast holds because the setup above installed an SdlRenderer.
    auto& r = static_cast<SdlRenderer&>(d.engine().renderer());
    int w = 0, h = 0;
    auto px = r.capture(d.engine(), &w, &h);
    std::set<uint32_t> colours(px.begin(), px.end());
    EXPECT_GT(colours.size(), 1000u);
}

}  // namespace
}  // namespace xqtest
