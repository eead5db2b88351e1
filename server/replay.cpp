/*
 * Checks a claimed game by playing its text again from a given position, and runs such work on a
 * small pool of threads. replayGame carries a grid and the side to move through the steps: a step
 * is parsed, checked for its turn, looked up among red's legal moves or the computer's offers, and
 * only then applied. The computer's search sits behind one process-wide lock, so replays on
 * different threads wait for each other there. The queue's waiting list, owner set and stop flag
 * share a single mutex.
 */
#include "server/replay.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "ai/ai.h"
#include "rules/board.h"
#include "rules/level.h"
#include "rules/outcome.h"
#include "rules/steps.h"
#include "server/level_texts.h"

namespace xqs {

using XQ::BoardCoordMove;
using XQ::Player;

namespace {

// The table's orientation: red, the player, at ranks 5..9.
constexpr int BOARD_TYPE = 2;

// Squares carry their own coordinates, as the table's grid does.
XQ::Position placed(XQ::Position p) {
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y) {
            p.cis[x][y].coordinate = {x, y};
            p.cis[x][y].state = 1;
        }
    return p;
}

int pieceCount(const XQ::ChessGrid& g) {
    int n = 0;
    for (const auto& file : g)
        for (const XQ::ChessInfo& c : file) n += !c.IsEmpty();
    return n;
}

bool contains(const XQ::MoveList& moves, const BoardCoordMove& m) {
    return std::find(moves.begin(), moves.end(), m) != moves.end();
}

// The computer's replies where the table would search: what GetStep offers (the table picks
// one of several at random), without its pause.
XQ::MoveList computerReplies(const XQ::ChessGrid& grid, const XQ::BoardMap& map, int level,
                             int steps) {
    // call_once also holds back threads that arrive while AI::Init() is still running, so no
    // search starts on half-built tables.
    static std::once_flag tables;
    std::call_once(tables, [] { AI::Init(); });
    static std::mutex searching;
    std::lock_guard lock(searching);
    // The search works on a copy, so the replay's own grid stays as it was whatever the search
    // does to its board.
    XQ::ChessGrid cis = grid;
    return AI::GetStep(level, Player::BLACK, Player::RED, BOARD_TYPE, map, cis, pieceCount(grid),
                       steps, false, [](std::chrono::milliseconds) {});
}

std::string stepName(size_t i) {
    return "step " + std::to_string(i + 1);
}

}  // namespace

std::optional<std::string> recordSteps(const std::string& json) {
    if (json.empty()) return std::nullopt;
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so ends in nullopt below.
    nlohmann::json record = nlohmann::json::parse(json, nullptr, false);
    if (!record.is_object()) return std::nullopt;
    auto steps = record.find("steps");
    if (steps == record.end() || !steps->is_string()) return std::nullopt;
    return steps->get<std::string>();
}

XQ::Position matchStart() {
    XQ::Position p;
    XQ::ParseFen(XQ::START_FEN, BOARD_TYPE, p);
    return placed(p);
}

// The null test comes first, so ParseLevel is not handed a null text; a true result from it means
// failure.
std::optional<XQ::Position> levelStart(int64_t level) {
    const char* text = levelText(level);
    XQ::Position p;
    if (!text || XQ::ParseLevel(text, p)) return std::nullopt;
    return placed(p);
}

Replay replayGame(const XQ::Position& start, int level, std::string_view text) {
    Replay out;
    std::vector<std::string> steps = XQ::SplitSteps(text);
    // Tested before the first search, since each black step costs one: 801 steps are refused
    // without any.
    if (steps.size() > MAX_RECORD_STEPS) {
        out.refusal = "the record is longer than " + std::to_string(MAX_RECORD_STEPS) + " steps";
        return out;
    }
    const XQ::BoardMap map = XQ::CreateBoardArray(BOARD_TYPE);
    XQ::ChessGrid grid = start.cis;
    Player turn = Player::RED;
    for (size_t i = 0; i < steps.size(); ++i) {
        Player colour;
        BoardCoordMove m;
        if (auto err = XQ::ParseStep(steps[i], colour, m)) {
            out.refusal = stepName(i) + ": " + err->message;
            return out;
        }
        if (out.end != Replay::End::OPEN) {
            out.end = Replay::End::OPEN;
            out.refusal = stepName(i) + ": the game was over";
            return out;
        }
        if (colour != turn) {
            out.refusal = stepName(i) + ": not that side's turn";
            return out;
        }
        if (turn == Player::RED) {
            // The list is made afresh from the current grid at each red step, as the move before
            // it changed what is legal.
            if (!contains(XQ::LegalMoves(Player::RED, grid, map, BOARD_TYPE), m)) {
                out.refusal = stepName(i) + ": not a legal move";
                return out;
            }
        } else {
            // i is the number of half-moves already played: 1 at black's first reply, 3 at its
            // second.
            if (!contains(computerReplies(grid, map, level, static_cast<int>(i)), m)) {
                out.refusal = stepName(i) + ": the computer does not play that";
                return out;
            }
            ++out.replies;
            // Two replies at level 3 add 2 x 3 x 400 = 2400 ms.
            out.pauseMs += level * PAUSE_MS_PER_LEVEL;
        }
        // Read before the move is applied, while the target square still holds the piece being
        // taken.
        bool tookGeneral = grid[m.state_new.x][m.state_new.y].name == XQ::ChessName::JIANG;
        XQ::MoveTemp(m.state_old, m.state_new, grid);
        if (tookGeneral || XQ::MoverWins(turn, grid, map, BOARD_TYPE))
            out.end = turn == Player::RED ? Replay::End::WON : Replay::End::LOST;
        // Flipped after the win test, which asks about the side that just moved. After the loop it
        // names the side to move next, so a record without steps leaves RED and skips the search
        // below.
        turn = XQ::Counter(turn);
    }
    // The computer with nothing to offer loses: the table ends the game there.
    if (out.end == Replay::End::OPEN && turn == Player::BLACK &&
        computerReplies(grid, map, level, static_cast<int>(steps.size())).empty())
        out.end = Replay::End::WON;
    return out;
}

ReplayQueue::ReplayQueue(size_t maxWaiting, int threads) : maxWaiting_(maxWaiting) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

// The flag is set under the mutex so that a thread about to sleep cannot miss the wake-up. The
// joins then last until the work already waiting has been run.
ReplayQueue::~ReplayQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
}

ReplayQueue::Posted ReplayQueue::post(const std::string& owner, std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        // Fullness is tested before the owner is noted; the other way round, a refused owner would
        // stay in the set with no work to clear it. Work already running has left the list and
        // does not count.
        if (waiting_.size() >= maxWaiting_) return Posted::FULL;
        if (!owners_.insert(owner).second) return Posted::OWNER_WAITING;
        waiting_.emplace_back(owner, std::move(work));
    }
    ready_.notify_one();
    return Posted::QUEUED;
}

void ReplayQueue::run() {
    for (;;) {
        std::pair<std::string, std::function<void()>> next;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            // What was taken in is still answered.
            if (waiting_.empty()) return;
            next = std::move(waiting_.front());
            waiting_.pop_front();
            // The player may queue its next claim while this one runs.
            owners_.erase(next.first);
        }
        // Run without the lock, so that post() and the other threads go on meanwhile. The work
        // must not throw: an exception leaving a thread's function ends the process.
        next.second();
    }
}

}  // namespace xqs
