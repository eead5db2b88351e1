// bestmove: the computer opponent's answer for the side to move, as the game would ask for it.
#include <chrono>
#include <iostream>

#include "ai/ai.h"
#include "tools/commands.h"

namespace xqcli {

namespace {

// The levels the game plays: the rooms 1..4, and 5 in an endgame.
constexpr int MIN_LEVEL = 1;
constexpr int MAX_LEVEL = 5;

}  // namespace

int bestmove(const Args& in) {
    const char* usage = "bestmove FEN [--level 1..5] [--steps N] [--pause]";
    Args args = in;
    bool bad = false;
    const bool pause = takeFlag(args, "--pause");
    auto level = takeOption(args, "--level", bad);
    auto steps = takeOption(args, "--steps", bad);
    if (bad || args.size() != 1) return usageError(usage, bad ? "option without a value" : "");
    auto lv = parseInt(level.value_or("5"));
    if (!lv || *lv < MIN_LEVEL || *lv > MAX_LEVEL)
        return usageError(usage, "--level must be " + std::to_string(MIN_LEVEL) + ".." +
                                     std::to_string(MAX_LEVEL) +
                                     " (the rooms 1-4, 5 in an endgame)");
    auto stepCount = parseInt(steps.value_or("0"));
    if (!stepCount || *stepCount < 0) return usageError(usage, "--steps must be 0 or more");
    auto pos = readFen(args[0], 2);
    if (!pos) return 2;

    int chessSum = 0;
    for (const auto& file : pos->cis)
        for (const auto& c : file) chessSum += c.color != XQ::Player::NONE;
    const XQ::BoardMap map = XQ::CreateBoardArray(2);
    AI::Init();
    // The pause follows the search: note when it is asked for, so "ms" is the search alone.
    const auto start = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> searched;
    const XQ::MoveList& result =
        AI::GetStep(*lv, pos->side, XQ::Counter(pos->side), 2, map, pos->cis, chessSum, *stepCount,
                    !pause, [&](std::chrono::milliseconds pauseFor) {
                        searched = std::chrono::steady_clock::now();
                        AI::Sleep(pauseFor);
                    });
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        searched.value_or(std::chrono::steady_clock::now()) - start);

    if (result.empty()) std::cout << "no move\n";
    for (const auto& m : result) std::cout << "move " << m.ToString() << "\n";
    std::cout << "leaves " << AI::NUM << "\n";
    std::cout << "screen " << AI::StepSum << "\n";
    std::cout << "ms " << ms.count() << "\n";
    return 0;
}

}  // namespace xqcli
