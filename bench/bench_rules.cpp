// Move generator speed: perft from the opening and createMoves on busy positions.
#include <benchmark/benchmark.h>

#include "rules/movegen.h"
#include "rules/perft.h"

namespace {

XQ::Position start() {
    XQ::Position p;
    XQ::ParseFen(XQ::START_FEN, 2, p);
    return p;
}

void BM_PerftStart(benchmark::State& state) {
    XQ::Position p = start();
    const int depth = static_cast<int>(state.range(0));
    uint64_t nodes = 0;
    for (auto _ : state) nodes = XQ::Perft(p, depth, 2);
    state.counters["nodes"] = static_cast<double>(nodes);
    // nodes is the count of a single iteration; the flag has the library multiply it by the
    // iterations and divide by the time taken.
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
// Depths 4 and 5, one search each.
BENCHMARK(BM_PerftStart)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CreateMoves(benchmark::State& state) {
    XQ::Position p;
    XQ::ParseFen("r1ba1a3/4kn3/2n1b4/pNp1p1p1p/4c4/6P2/P1P2R2P/1CcC5/9/2BAKAB2 w", 2, p);
    // Position, map and list are made before the timed loop, so that only createMoves is measured.
    XQ::BoardMap map = XQ::CreateBoardArray(2);
    XQ::MoveList moves;
    for (auto _ : state) {
        XQ::createMoves(XQ::Player::RED, 2, map, p.cis, moves);
        benchmark::DoNotOptimize(moves.data());
    }
    // Read after the loop, so it shows the list as the last call left it.
    state.counters["moves"] = static_cast<double>(moves.size());
}
BENCHMARK(BM_CreateMoves);

}  // namespace
