// Search speed: GetStep at depth 3 and at depth 2 (hint) over the positions of positions.fen,
// and the root screening alone on the costliest of them. "leaves" is AI::NUM summed over the
// suite: a change of search behaviour shows up as a changed number.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "rules/check.h"
#include "rules/fen.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads the file once, on the first call, and hands out the same list afterwards. Indexes reported
// by the benchmarks count the accepted positions from 0, not the lines of the file: blank lines,
// lines starting with # and lines ParseFen() reports an error for are left out.
const std::vector<XQ::Position>& suite() {
    static const std::vector<XQ::Position> positions = [] {
        std::vector<XQ::Position> out;
        std::ifstream in(std::string(XQ_BENCH_DIR) + "/positions.fen");
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            XQ::Position p;
            if (!XQ::ParseFen(line, 2, p)) out.push_back(p);
        }
        return out;
    }();
    return positions;
}

int pieceCount(const XQ::ChessGrid& cis) {
    int n = 0;
    for (const auto& file : cis)
        for (const auto& c : file) n += c.color != XQ::Player::NONE;
    return n;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Each iteration searches every position once; per position the fastest iteration counts.
void BM_GetStep(benchmark::State& state) {
    // The argument names the depth: 2 runs level 1, the hint, and 3 runs level 5.
    const int lv = state.range(0) == 2 ? 1 : 5;
    const XQ::BoardMap map = XQ::CreateBoardArray(2);
    const auto& positions = suite();
    std::vector<double> best(positions.size(), 1e300);
    long leaves = 0;
    double total = 0;
    AI::Init();
    for (auto _ : state) {
        // Reset on each pass, so the counter is the sum for one pass however many iterations run.
        leaves = 0;
        for (size_t i = 0; i < positions.size(); ++i) {
            XQ::Position p = positions[i];
            const auto t0 = Clock::now();
            AI::GetStep(lv, p.side, XQ::Counter(p.side), 2, map, p.cis, pieceCount(p.cis), 10,
                        true);
            const double t = ms(Clock::now() - t0);
            best[i] = std::min(best[i], t);
            total += t;
            leaves += AI::NUM;
        }
    }
    std::vector<double> sorted = best;
    std::sort(sorted.begin(), sorted.end());
    // Taken from best, since sorting has lost which position each time belongs to.
    const size_t slowest = std::max_element(best.begin(), best.end()) - best.begin();
    state.counters["positions"] = static_cast<double>(positions.size());
    // With an even count this is the upper of the two middle times: of 10, the sixth.
    state.counters["median_ms"] = sorted[sorted.size() / 2];
    state.counters["slowest_ms"] = sorted.back();
    state.counters["slowest_index"] = static_cast<double>(slowest);
    state.counters["leaves"] = static_cast<double>(leaves);
    // leaves covers one pass and total covers all of them, hence the factor: 1,000,000 leaves, 3
    // iterations and 6000 ms give 500,000 per second.
    state.counters["leaves/s"] = static_cast<double>(leaves) * state.iterations() / (total / 1000);
}
BENCHMARK(BM_GetStep)->Arg(3)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond);

// The positions whose root screening takes longest, most expensive first.
std::vector<size_t> costliestScreens(size_t count) {
    const XQ::BoardMap map = XQ::CreateBoardArray(2);
    const auto& positions = suite();
    std::vector<std::pair<double, size_t>> cost;
    for (size_t i = 0; i < positions.size(); ++i) {
        XQ::Position p = positions[i];
        double t = 1e300;
        for (int k = 0; k < 3; ++k) {
            // The list is rebuilt for each try, off the clock, because removeSongJiang() filters
            // it in place; the fastest of three tries counts.
            XQ::MoveList moves = XQ::createMoves(p.side, 2, map, p.cis);
            const auto t0 = Clock::now();
            XQ::removeSongJiang(p.side, p.cis, map, 2, moves);
            t = std::min(t, ms(Clock::now() - t0));
        }
        cost.emplace_back(t, i);
    }
    // Reverse iterators put the largest time first.
    std::sort(cost.rbegin(), cost.rend());
    std::vector<size_t> out;
    for (size_t i = 0; i < count && i < cost.size(); ++i) out.push_back(cost[i].second);
    return out;
}

void BM_RemoveSongJiang(benchmark::State& state) {
    // Static, so the ranking is done once for all five runs. range(0) is a rank from 0, the
    // costliest, to 4, so the suite must hold at least five positions.
    static const std::vector<size_t> costly = costliestScreens(5);
    const size_t index = costly[state.range(0)];
    XQ::Position p = suite()[index];
    const XQ::BoardMap map = XQ::CreateBoardArray(2);
    XQ::MoveList moves;
    for (auto _ : state) {
        // Move generation is inside the timed loop here, since screening needs an unfiltered list
        // each time; the reported time covers both.
        XQ::createMoves(p.side, 2, map, p.cis, moves);
        XQ::removeSongJiang(p.side, p.cis, map, 2, moves);
        benchmark::DoNotOptimize(moves.data());
    }
    state.counters["index"] = static_cast<double>(index);
    state.counters["kept"] = static_cast<double>(moves.size());
}
BENCHMARK(BM_RemoveSongJiang)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
