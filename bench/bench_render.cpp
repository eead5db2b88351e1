// Frame time of the demo scene in the offscreen renderer: board, 90 board cells, 32 pieces
// with characters and shadows, the dialog and its texts. Target: under 4 ms a frame.
#include <benchmark/benchmark.h>

#include <filesystem>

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
    for (auto _ : state) renderer->render(d.engine());
    state.counters["nodes"] =
        static_cast<double>(xq::drawOrder(d.engine().root(), d.engine().layers()).size());
}
BENCHMARK(renderDemo)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

}  // namespace
