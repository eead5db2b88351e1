// Frame time of the demo scene in the offscreen renderer: board, 90 board cells, 32 pieces
// with characters and shadows, the dialog and its texts. Target: under 4 ms a frame. The third
// argument says what changes between frames: 0 everything (drawn from scratch, no cached
// layer), 1 the topmost node turns (a spinner), 2 a node halfway up the drawing order moves (a
// sliding piece), 3 the same node moves and the frame is drawn whole (a window exposed): 1 and 2
// redraw only the boxes that changed, 3 starts from the cached layer of the unchanged nodes
// below the moving one.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "app/app.h"
#include "engine/driver.h"
#include "engine/sdl_renderer.h"

namespace {

void renderDemo(benchmark::State& state) {
    xq::DriverOptions o;
    o.config.assetsDir = std::filesystem::path(XQ_BENCH_DIR) / ".." / "assets";
    o.config.screen.setSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    o.setup = [](xq::Engine& e) { xq::RegisterScenes(e, xq::AppOptions{}); };
    o.scene = "demo";
    xq::Driver d(std::move(o));
    auto r = std::make_unique<xq::SdlRenderer>(d.engine());
    xq::SdlRenderer* renderer = r.get();
    d.engine().setRenderer(std::move(r));
    renderer->render(d.engine());  // textures rasterised once, before timing
    std::vector<xq::Node*> drawn;
    for (xq::Node* n : xq::drawOrder(d.engine().root(), d.engine().layers()))
        if (n->sprite() || n->text()) drawn.push_back(n);
    const int change = static_cast<int>(state.range(2));
    xq::Node* moving = change == 1 ? drawn.back() : drawn[drawn.size() / 2];
    // Two frames in: the layer below the moving node is cached (a real table has moved before).
    for (int i = 0; change == 3 && i < 2; ++i) {
        xq::Vec3 p = moving->position();
        moving->setPosition({p.x + 0.01f, p.y, p.z});
        renderer->render(d.engine());
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        if (change == 0) {
            d.engine().requestRedraw();
        } else if (change == 1) {
            moving->setRotation(static_cast<float>(frame % 360));
        } else {
            if (change == 3) d.engine().requestWholeFrame();
            xq::Vec3 p = moving->position();
            moving->setPosition({p.x + (frame % 2 ? 0.01f : -0.01f), p.y, p.z});
        }
        renderer->render(d.engine());
    }
    state.counters["nodes"] = static_cast<double>(drawn.size());
    // The share of the screen the last frame redrew (dirty rectangles; 1: drawn whole).
    state.counters["drawn"] = renderer->lastDrawnShare();
}
BENCHMARK(renderDemo)
    ->ArgsProduct({{540}, {960}, {0, 1, 2, 3}})
    ->ArgsProduct({{1080}, {1920}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
