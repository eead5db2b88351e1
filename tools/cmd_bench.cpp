// bench: a fixed suite of positions, each searched by the computer opponent to fixed depths, and
// the total leaf count printed as a signature. A change that alters the search changes the
// number, so a search change shows at once; a faster search of the same tree keeps it.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "ai/ai.h"
#include "tools/commands.h"

namespace xqcli {

namespace {

namespace fs = std::filesystem;

constexpr int DEPTHS[] = {2, 3};  // the hint's depth and the game's

// bench/positions.fen of the source tree the executable was built in (build/xiangqi-cli).
fs::path defaultSuite() {
    std::error_code ec;
    fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
    for (int up = 0; up < 4 && !ec && !dir.empty(); ++up, dir = dir.parent_path()) {
        std::error_code missing;
        if (fs::is_regular_file(dir / "bench/positions.fen", missing))
            return dir / "bench/positions.fen";
    }
    return "bench/positions.fen";
}

// The leaves of one full-window search of depth plies, without the time limit, so that the
// count depends on the position alone.
long search(XQ::Position p, int depth, const XQ::BoardMap& map) {
    AI::OT = false;
    AI::NUM = 0;
    AI::BCM.reset();
    AI::depth = depth;
    AI::TimeOut = 1e9f;
    AI::start_time = AI::Clock::now();
    AI::Max(depth, -9999999, 9999999, p.side, XQ::Counter(p.side), 2, map, p.cis);
    return AI::NUM;
}

}  // namespace

int bench(const Args& in) {
    const char* usage = "bench [FILE] [--verbose]";
    Args args = in;
    const bool verbose = takeFlag(args, "--verbose");
    if (args.size() > 1) return usageError(usage, "");
    const fs::path file = args.empty() ? defaultSuite() : fs::path(args[0]);
    std::ifstream suite(file);
    if (!suite) {
        std::cerr << "xiangqi-cli: cannot read " << file.string() << "\n";
        return 2;
    }

    const XQ::BoardMap map = XQ::CreateBoardArray(2);
    AI::Init();
    long total = 0;
    int positions = 0, lineNo = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::string line; std::getline(suite, line);) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        XQ::Position p;
        if (auto err = XQ::ParseFen(line, 2, p)) {
            std::cerr << "xiangqi-cli: " << file.string() << ":" << lineNo
                      << ": bad FEN: " << err->message << "\n";
            return 2;
        }
        ++positions;
        for (int depth : DEPTHS) {
            const long leaves = search(p, depth, map);
            total += leaves;
            if (verbose)
                std::cout << lineNo << " depth " << depth << " leaves " << leaves << " move "
                          << (AI::BCM ? AI::BCM->ToString() : "none") << "\n";
        }
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    std::cout << "positions " << positions << "\n";
    std::cout << "leaves " << total << "\n";
    std::cout << "ms " << ms << "\n";
    std::cout << "leaves/s " << (ms > 0 ? total * 1000 / ms : 0) << "\n";
    return 0;
}

}  // namespace xqcli
