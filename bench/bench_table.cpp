// The game table's main-thread work: the feedback of one move (threat scan, rings, step
// markers, move dots) on the full opening board, and the longest frame while the computer
// searches on its worker thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "ai/ai.h"
#include "engine/driver.h"
#include "shell/app_context.h"
#include "shell/layout.h"
#include "table/panel_game.h"

namespace {

using namespace xq;

std::unique_ptr<Driver> openMatch(int room) {
    DriverOptions o;
    o.config.assetsDir = XQ_BENCH_DIR "/../assets";
    o.setup = [room](Engine& e) {
        AppContext& ctx = AppContext::of(e);
        ctx.exchange.CanJuNum = 0;
        ctx.exchange.Level = room;
        registerShellBehaviours(e.behaviours());
        // The computer's pause left out: the benches measure work, not waiting.
        registerTable(e)->pause = {};
        e.templates().instantiate("audio");
    };
    o.scene = "game";
    auto d = std::make_unique<Driver>(std::move(o));
    d->frames(2);
    return d;
}

void BM_MoveFeedback(benchmark::State& state) {
    auto d = openMatch(1);
    auto* game = d->find("game")->getBehaviour<PanelGame>();
    const XQ::ChessInfo cannon = game->model().at({7, 7}), target = game->model().at({4, 7});
    for (auto _ : state) {
        game->clearStepPic(XQ::Player::RED);
        game->clearStepPic(XQ::Player::BLACK);
        game->onCreateStepPic(cannon, target, XQ::Player::RED);
        game->clearCanMoveDot();
        game->onShowCanMoveDot({7, 7});
        game->clearCanDead();
        game->onShowCanDead();
        benchmark::DoNotOptimize(game->AIwinMove());
    }
}
BENCHMARK(BM_MoveFeedback)->Unit(benchmark::kMicrosecond);

// One searched reply (the second of the game) per iteration, room 4 (the deepest search), the pause
// left out. The moves are tapped once the ready screen has presented the opponent (it covers the
// board until then); a tap that does not land or a reply that never comes ends the run with an
// error instead of waiting.
void BM_LongestFrameDuringSearch(benchmark::State& state) {
    double longest = 0, search = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto d = openMatch(4);
        auto* game = d->find("game")->getBehaviour<PanelGame>();
        bool paused = true;
        const auto fail = [&](const char* what) {
            if (paused) state.ResumeTiming();
            state.SkipWithError(what);
        };
        if (!d->runUntil(
                [&] { return !d->find("PanelReady") && !d->find("redmove") && !d->find("toast"); },
                30))
            return fail("the ready screen stayed open");
        // The first reply comes from the opening list; the second is searched.
        if (!d->tap("game/content/board/7 7") || !d->tap("game/content/board/4 7"))
            return fail("the first move's taps did not land");
        if (!d->runUntil(
                [&] { return game->model().stepRecords().size() == 2 && !game->isPlaying(); }, 30))
            return fail("no first reply");
        if (!d->tap("game/content/board/7 9") || !d->tap("game/content/board/6 7"))
            return fail("the second move's taps did not land");
        if (game->model().stepRecords().size() != 3) return fail("the second move was not made");
        state.ResumeTiming();
        paused = false;
        Engine& e = d->engine();
        const auto begin = std::chrono::steady_clock::now();
        const auto since = [&](std::chrono::steady_clock::time_point t) {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t)
                .count();
        };
        while (game->model().stepRecords().size() < 4 && !game->isDone()) {
            const auto t0 = std::chrono::steady_clock::now();
            e.step();
            longest = std::max(longest, since(t0));
            if (since(begin) > 60'000) return fail("no searched reply within a minute");
        }
        search = since(begin);
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["move_to_reply_ms"] = search;
}
BENCHMARK(BM_LongestFrameDuringSearch)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
