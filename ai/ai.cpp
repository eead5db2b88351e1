// Search state, evaluation and the computer's move: GetStep around the search of search.cpp.
#include "ai/ai.h"

#include <atomic>
#include <cassert>
#include <thread>

float AI::TimeOut = 1;
int AI::NUM = 0;
std::optional<XQ::BoardCoordMove> AI::BCM;
XQ::MoveList AI::BCMs;
bool AI::OT = false;
int AI::depth = 1;
AI::Clock::time_point AI::start_time = AI::Clock::now();
std::string AI::StepSum;
void AI::Sleep(std::chrono::milliseconds ms) {
    std::this_thread::sleep_for(ms);
}

namespace {

// Set while a GetStep runs: the search state is shared, so a second search would corrupt it.
std::atomic<bool> searching{false};

class SearchGuard {
public:
    SearchGuard() {
        [[maybe_unused]] bool wasSearching = searching.exchange(true);
        assert(!wasSearching && "AI::GetStep is not reentrant: one search at a time");
    }
    ~SearchGuard() { searching = false; }
};

// The six opening moves for the half the computer's general stands in: the two central
// cannons, the two elephants to the centre, the two advisors to the palace centre.
void addOpening(int generalY, XQ::MoveList& out) {
    const bool low = generalY < 3;
    const int back = low ? 0 : 9, cannon = low ? 2 : 7, palace = low ? 1 : 8;
    out.emplace_back(XQ::BoardCoord{1, cannon}, XQ::BoardCoord{4, cannon});
    out.emplace_back(XQ::BoardCoord{7, cannon}, XQ::BoardCoord{4, cannon});
    out.emplace_back(XQ::BoardCoord{2, back}, XQ::BoardCoord{4, cannon});
    out.emplace_back(XQ::BoardCoord{6, back}, XQ::BoardCoord{4, cannon});
    out.emplace_back(XQ::BoardCoord{3, back}, XQ::BoardCoord{4, palace});
    out.emplace_back(XQ::BoardCoord{5, back}, XQ::BoardCoord{4, palace});
}

}  // namespace

void AI::Init() {
    bing_re = Reversed(bing);
    pao_re = Reversed(pao);
    che_re = Reversed(che);
    ma_re = Reversed(ma);
    xiang_re = Reversed(xiang);
    shi_re = Reversed(shi);
    jiang_re = Reversed(jiang);
}

const AI::Table* AI::GetValue(XQ::Player player, int BoardType, XQ::ChessName cn) {
    const bool base = (player == XQ::Player::RED && BoardType == 1) ||
                      (player == XQ::Player::BLACK && BoardType == 2);
    switch (cn) {
        case XQ::ChessName::BING:
            return base ? &bing : &bing_re;
        case XQ::ChessName::PAO:
            return base ? &pao : &pao_re;
        case XQ::ChessName::CHE:
            return base ? &che : &che_re;
        case XQ::ChessName::MA:
            return base ? &ma : &ma_re;
        case XQ::ChessName::XIANG:
            return base ? &xiang : &xiang_re;
        case XQ::ChessName::SHI:
            return base ? &shi : &shi_re;
        case XQ::ChessName::JIANG:
            return base ? &jiang : &jiang_re;
        case XQ::ChessName::NONE:
            return nullptr;
    }
    return nullptr;
}

int AI::Evaluate(XQ::Player player, int BoardType, const XQ::ChessGrid& cis) {
    int sum = 0;
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y) {
            const XQ::ChessInfo& c = cis[x][y];
            const Table* t = GetValue(c.color, BoardType, c.name);
            if (!t) continue;
            const int v = (*t)[XQ::maxX - y][x];
            sum += c.color == player ? v : -v;
        }
    return sum;
}

const XQ::MoveList& AI::GetStep(int lv, XQ::Player ai, XQ::Player man, int BoardType,
                                const XQ::BoardMap& BoardArray, XQ::ChessGrid& cis, int chessSum,
                                int stepCount, bool isHint) {
    return GetStep(lv, ai, man, BoardType, BoardArray, cis, chessSum, stepCount, isHint, Sleep);
}

const XQ::MoveList& AI::GetStep(int lv, XQ::Player ai, XQ::Player man, int BoardType,
                                const XQ::BoardMap& BoardArray, XQ::ChessGrid& cis, int chessSum,
                                int stepCount, bool isHint, const Sleeper& pause) {
    SearchGuard guard;
    // Step 1. Reset the search state
    OT = false;
    NUM = 0;
    StepSum.clear();
    BCM.reset();
    BCMs.clear();
    // Step 2. Start the clock and pick the depth of the level
    start_time = Clock::now();
    depth = lv == 1 ? 2 : 3;
    TimeOut = 25;
    // Step 3. Search for the best move
    if (auto m = GetBCM(ai, man, BoardType, BoardArray, cis)) BCMs.push_back(*m);
    // Step 4. On the opening move of a full board, play from the opening book
    if (chessSum == 32 && stepCount <= 1) {
        XQ::PieceList g = XQ::GetChessName(ai, XQ::ChessName::JIANG, cis, 1);
        if (!g.empty()) {
            BCMs.clear();
            addOpening(g[0]->coordinate.y, BCMs);
        }
    }
    // Step 5. Pause as a thinking player would; a hint answers at once
    if (!isHint && pause) pause(std::chrono::milliseconds(lv * 400));
    // Step 6. The chosen moves
    return BCMs;
}

std::optional<XQ::BoardCoordMove> AI::GetBCM(XQ::Player ai, XQ::Player man, int BoardType,
                                             const XQ::BoardMap& BoardArray, XQ::ChessGrid& cis) {
    Max(depth, -9999999, 9999999, ai, man, BoardType, BoardArray, cis);
    return BCM;
}
