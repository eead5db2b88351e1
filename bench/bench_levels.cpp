// Proving the shipped levels: each within its group's longest win (what the table relies on)
// and exactly (shortest win and every winning first move, what `level verify` prints).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ai/generator.h"
#include "ai/solver.h"
#include "tools/levels/level_file.h"

namespace {

// Loaded in number order because the benchmarks turn index i back into level i + 1 to find its
// group.
std::vector<XQ::Position> shippedLevels() {
    std::vector<XQ::Position> out;
    for (int n = 1; n <= levels::GROUPS * levels::LEVELS_PER_GROUP; ++n) {
        XQ::Position p;
        std::string path =
            std::string(XQ_BENCH_DIR) + "/../assets/levels/canju" + std::to_string(n) + ".json";
        // LoadLevel returns a true value on failure, so the "levels" counter shows how many files
        // were really read.
        if (!xqcli::LoadLevel(path, p)) out.push_back(p);
    }
    return out;
}

void BM_ProveAllLevels(benchmark::State& state) {
    auto all = shippedLevels();
    uint64_t nodes = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter reports the nodes of one pass and not a running sum.
        nodes = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            // A new solver for each level keeps one level's search state and node count out of the
            // next.
            levels::Solver solver;
            bool won = solver.winsWithin(
                all[i], levels::BoundsOfGroup(levels::GroupOfLevel(int(i) + 1)).hi);
            // Keeps the compiler from dropping a result nothing else reads.
            benchmark::DoNotOptimize(won);
            nodes += solver.nodes();
        }
    }
    state.counters["levels"] = double(all.size());
    state.counters["nodes"] = double(nodes);
}
// One iteration already proves the whole set, so the library is told not to repeat it.
BENCHMARK(BM_ProveAllLevels)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_VerifyAllLevelsExactly(benchmark::State& state) {
    auto all = shippedLevels();
    uint64_t nodes = 0;
    for (auto _ : state) {
        nodes = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            levels::Solver solver;
            levels::Verdict v =
                solver.solve(all[i], levels::BoundsOfGroup(levels::GroupOfLevel(int(i) + 1)).hi);
            nodes += v.nodes;
        }
    }
    state.counters["levels"] = double(all.size());
    state.counters["nodes"] = double(nodes);
}
BENCHMARK(BM_VerifyAllLevelsExactly)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
