#pragma once
// The replay of a game the client says was played: its record run through the same rules and
// the same computer as the table, so that the server pays only for a game that was played and
// won. Red is the player and moves first; the computer plays black at the table's level (the
// room 1-4 in a match, 5 in an endgame) and is given no pause.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "rules/fen.h"

namespace xqs {

// Half-moves a record may hold, and the characters of the protocol's "json" field that carries
// it ({"steps": "r,1,7,4,7|b,7,2,4,2|..."}, ten characters a half-move).
inline constexpr size_t MAX_RECORD_STEPS = 800;
inline constexpr size_t MAX_RECORD_CHARS = 10 * MAX_RECORD_STEPS + 64;
// The computer's pause before each reply, per level (the table's lv x 0.4 s).
inline constexpr int64_t PAUSE_MS_PER_LEVEL = 400;

// What a replayed record came to.
struct Replay {
    enum class End { WON, LOST, OPEN };
    End end = End::OPEN;
    int replies = 0;      // the computer's moves in the record
    int64_t pauseMs = 0;  // the least time its pauses took
    std::string refusal;  // why the record is not a game of the rules and the computer
};

// Reads the record out of the protocol's json field; nullopt when there is none (an old
// client's empty field, or not an object with a "steps" text).
std::optional<std::string> recordSteps(const std::string& json);

// The position a match starts from, and that of endgame level 1-100 (nullopt for any other).
XQ::Position matchStart();
std::optional<XQ::Position> levelStart(int64_t level);

// Replays steps from start: every red step one of red's legal moves, every black step one the
// computer plays there (at a match's start, any of its opening list), nothing after the end.
// A record the rules or the computer refuse has refusal set and end OPEN.
Replay replayGame(const XQ::Position& start, int level, std::string_view steps);

// Runs replays on threads of its own, so that a replay never holds up the connections of an
// I/O thread; the computer's searches take turns (its search state is process-wide). A full queue
// refuses more work rather than grow, and one player has one replay waiting in it at a time,
// so that nobody's long records keep the others waiting.
class ReplayQueue {
public:
    explicit ReplayQueue(size_t maxWaiting = 256, int threads = 4);
    ~ReplayQueue();
    ReplayQueue(const ReplayQueue&) = delete;
    ReplayQueue& operator=(const ReplayQueue&) = delete;

    enum class Posted { QUEUED, FULL, OWNER_WAITING };
    // Queues work for owner; FULL, or OWNER_WAITING (owner's earlier work has not started yet):
    // not run.
    Posted post(const std::string& owner, std::function<void()> work);

private:
    void run();
    const size_t maxWaiting_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::pair<std::string, std::function<void()>>> waiting_;
    std::unordered_set<std::string> owners_;  // of the work waiting
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace xqs
