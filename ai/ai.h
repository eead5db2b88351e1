// The computer opponent: a fixed-depth alpha-beta search over the rules engine's move lists,
// scored by piece-square tables, with root screening, a six-move opening list and a pause.
//
// AI is a static class: its tables and its search state are process-wide, shared by every
// caller. Only one GetStep may run at a time (the game table runs it on one worker thread and
// never starts a second before the first has answered); a second concurrent call is an
// assertion failure in debug builds. The fields describe the last search until the next one.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "rules/board.h"

class AI {
public:
    using Row = std::array<int, XQ::maxX>;
    // Indexed [row][x]; row 0 is the side's far end, row 9 its own back rank.
    using Table = std::array<Row, XQ::maxY>;
    using Clock = std::chrono::steady_clock;
    // Carries out the pause before the computer's move; tests pass one that only records it.
    using Sleeper = std::function<void(std::chrono::milliseconds)>;

    // Time budget of a search in seconds: 25 during a search, 1 at start-up.
    static float TimeOut;
    // Positions evaluated at the leaves of the last search.
    static int NUM;
    // Best root move found so far by the running search.
    static std::optional<XQ::BoardCoordMove> BCM;
    // Result list of the last GetStep.
    static XQ::MoveList BCMs;
    // A search ran out of time.
    static bool OT;
    // Plies of the running search.
    static int depth;
    static Clock::time_point start_time;
    // Root move counts before and after screening, e.g. "起始数：44 排除后：44".
    static std::string StepSum;

    static const Table bing, pao, jiang, shi, xiang, ma, che;
    // The same tables with the row order reversed.
    static Table bing_re, pao_re, che_re, ma_re, xiang_re, shi_re, jiang_re;

    // The pause of GetStep unless the caller passes its own: really sleeps.
    static void Sleep(std::chrono::milliseconds ms);

    // Rebuilds the reversed tables. The game table calls it when a table starts.
    static void Init();

    // The table for a piece of kind cn and side player: the base table when the side's home
    // half is y 0..4, otherwise the reversed one. nullptr for NONE.
    static const Table* GetValue(XQ::Player player, int BoardType, XQ::ChessName cn);

    // Sum of player's piece values minus the other side's; a piece on (x, y) reads row 9 - y.
    static int Evaluate(XQ::Player player, int BoardType, const XQ::ChessGrid& cis);

    // The moves proposed for ai against man. cis is the search's own grid; it is changed during
    // the search and restored. Returns BCMs: one move normally, the six opening moves at the
    // start of a game, empty when ai has nothing to offer. Pauses lv x 0.4 s through pause
    // (Sleep when not given) unless isHint.
    static const XQ::MoveList& GetStep(int lv, XQ::Player ai, XQ::Player man, int BoardType,
                                       const XQ::BoardMap& BoardArray, XQ::ChessGrid& cis,
                                       int chessSum, int stepCount, bool isHint);
    static const XQ::MoveList& GetStep(int lv, XQ::Player ai, XQ::Player man, int BoardType,
                                       const XQ::BoardMap& BoardArray, XQ::ChessGrid& cis,
                                       int chessSum, int stepCount, bool isHint,
                                       const Sleeper& pause);

    // Searches AI::depth plies with the full window and returns BCM.
    static std::optional<XQ::BoardCoordMove> GetBCM(XQ::Player ai, XQ::Player man, int BoardType,
                                                    const XQ::BoardMap& BoardArray,
                                                    XQ::ChessGrid& cis);

    // The two halves of the search, fail-hard, scores always for ai. Max is ai to move and
    // screens its moves at the root (depth == AI::depth); Min is man to move.
    static int Max(int depth, int alpha, int beta, XQ::Player ai, XQ::Player man, int BoardType,
                   const XQ::BoardMap& BoardArray, XQ::ChessGrid& cis);
    static int Min(int depth, int alpha, int beta, XQ::Player ai, XQ::Player man, int BoardType,
                   const XQ::BoardMap& BoardArray, XQ::ChessGrid& cis);

private:
    static Table Reversed(const Table& t) {
        Table r;
        for (int i = 0; i < XQ::maxY; ++i) r[i] = t[XQ::maxY - 1 - i];
        return r;
    }
};
