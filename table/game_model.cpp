/*
 * Keeps one game's grid, history, trays and turn in step. make writes a record holding both
 * squares as they stood before the move; undo, the win test and the effects read that record
 * instead of working the move out again. Legality is asked of the rules through check and is not
 * enforced by make, so a caller that wants legal play calls check first. The phase is left to the
 * caller by both make and undo.
 */
#include "table/game_model.h"

#include <algorithm>

#include "rules/check.h"
#include "rules/movegen.h"
#include "rules/outcome.h"
#include "rules/tactics.h"

namespace xq {

using XQ::BoardCoord;
using XQ::BoardCoordMove;
using XQ::ChessInfo;
using XQ::ChessName;
using XQ::Player;

GameModel::GameModel(int BoardType)
    : boardType_(BoardType), map_(XQ::CreateBoardArray(BoardType)), grid_(XQ::EmptyGrid()) {}

void GameModel::reset(const XQ::ChessGrid& grid) {
    grid_ = grid;
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y) {
            // Each record must know its own square, whatever the incoming grid said: MoveOf later
            // reads a move's origin from this coordinate.
            grid_[x][y].coordinate = {x, y};
            grid_[x][y].state = 1;
        }
    turn_ = Player::RED;
    history_.clear();
    trays_[0].clear();
    trays_[1].clear();
    winner_.reset();
    aiTurn_ = AiTurn::Waiting;
    phase_ = Phase::PlayerToMove;
    selected_.reset();
}

XQ::ChessGrid GameModel::opening(std::vector<BoardCoord>* order) const {
    XQ::ChessGrid g = XQ::EmptyGrid();
    for (Player colour : {Player::RED, Player::BLACK}) {
        // The side whose half is the high ranks has its back rank at 9.
        bool high = (colour == Player::RED) == (boardType_ != 1);
        // With board type 2 red is high: back rank 9, cannons 7, soldiers 6; black gets 0, 2 and
        // 3. Type 1 swaps the two.
        int back = high ? XQ::maxY - 1 : 0;
        int cannon = high ? XQ::maxY - 3 : 2;
        int soldier = high ? XQ::maxY - 4 : 3;
        auto put = [&](ChessName n, int x, int y) {
            g[x][y].name = n;
            g[x][y].color = colour;
            if (order) order->push_back({x, y});
        };
        for (int f : {0, XQ::maxX - 1}) {
            // d points from the wing to the centre, so one body sets both wings: offsets 0 to 3
            // give files 0, 1, 2, 3 from the left and 8, 7, 6, 5 from the right. File 4 is filled
            // after the loop.
            int d = f == 0 ? 1 : -1;
            put(ChessName::BING, f, soldier);
            put(ChessName::BING, f + 2 * d, soldier);
            put(ChessName::PAO, f + d, cannon);
            put(ChessName::CHE, f, back);
            put(ChessName::MA, f + d, back);
            put(ChessName::XIANG, f + 2 * d, back);
            put(ChessName::SHI, f + 3 * d, back);
        }
        put(ChessName::BING, 4, soldier);
        put(ChessName::JIANG, 4, back);
    }
    return g;
}

int GameModel::pieceCount() const {
    int n = 0;
    for (const auto& file : grid_)
        for (const ChessInfo& c : file) n += !c.IsEmpty();
    return n;
}

// Both squares must lie on the board, since at() indexes the grid without a range test. The tests
// run from cheap to dear, and their order decides which refusal is given.
GameModel::Refusal GameModel::check(const BoardCoordMove& m) const {
    const ChessInfo& from = at(m.state_old);
    const ChessInfo& to = at(m.state_new);
    // An empty origin square has the colour NONE and is refused here too.
    if (from.color != turn_) return Refusal::NotYourPiece;
    if (to.color == from.color || !XQ::CheckStep(from, to, map_, grid_, boardType_, turn_))
        return Refusal::Illegal;
    // The piece may go there; the move is legal unless it leaves the general attacked.
    XQ::MoveList legal = XQ::LegalMoves(turn_, grid_, map_, boardType_);
    return std::find(legal.begin(), legal.end(), m) != legal.end() ? Refusal::None
                                                                   : Refusal::ExposesGeneral;
}

BoardCoordMove MoveOf(const XQ::StepRecord& r) {
    return {r.activer.state_old.coordinate, r.activer.state_new.coordinate};
}

bool IsCapture(const XQ::StepRecord& r) {
    return r.passiver.color != Player::NONE;
}

bool TookGeneral(const XQ::StepRecord& r) {
    return IsCapture(r) && r.passiver.state_old.name == ChessName::JIANG;
}

// The caller vouches for the move: the origin holds a piece and both squares are on the board.
const XQ::StepRecord& GameModel::make(const BoardCoordMove& m) {
    // Copies, taken before MoveTemp changes the grid; references would show the position after the
    // move.
    const ChessInfo mover = at(m.state_old).Copy(), target = at(m.state_new).Copy();
    XQ::StepRecord r;
    r.activer = {mover.color, nullptr, mover, mover.Copy().SetBoardCoord(m.state_new)};
    if (target.IsEmpty()) {
        r.passiver = {Player::NONE, nullptr, target, target.Copy().SetBoardCoord(m.state_old)};
    } else {
        r.passiver = {target.color, nullptr, target, target.Copy().SetBoardCoord({-1, -1})};
        ChessInfo taken = target;
        // State 0 marks the tray's copy as taken. The record keeps the piece with its old state,
        // so undo can put it back as it was.
        taken.state = 0;
        // The enum value is the index here, while tray() picks 1 for BLACK and 0 otherwise; RED
        // and BLACK must stay 0 and 1 for the two to agree.
        trays_[static_cast<int>(taken.color)].push_back(taken);
    }
    XQ::MoveTemp(m.state_old, m.state_new, grid_);
    history_.push_back(r);
    selected_.reset();
    turn_ = XQ::Counter(mover.color);
    // The reference points into history_, so it holds only until the next make, undo or reset;
    // copy the record to keep it longer.
    return history_.back();
}

std::optional<XQ::StepRecord> GameModel::undo() {
    if (history_.empty()) return std::nullopt;
    XQ::StepRecord r = history_.back();
    history_.pop_back();
    // Trays grow in the order of the history, so the last piece in that colour's tray is the one
    // this move took.
    if (IsCapture(r)) trays_[static_cast<int>(r.passiver.color)].pop_back();
    XQ::MoveBack(r.activer.state_old, r.passiver.state_old, grid_);
    turn_ = r.activer.color;
    // A decision reached by the undone move falls with it, and so does a computer's turn in
    // progress.
    winner_.reset();
    aiTurn_ = AiTurn::Waiting;
    selected_.reset();
    return r;
}

int GameModel::takeBackCount(Player side) const {
    // The test comes before the decrement, so the unsigned k stops at 0 without wrapping. After
    // red, black, red, black, red's last move is at k = 2 and the answer is 4 - 2 = 2; with red's
    // third move unanswered it is 3 - 2 = 1.
    for (size_t k = history_.size(); k-- > 0;)
        if (history_[k].activer.color == side) return static_cast<int>(history_.size() - k);
    return 0;
}

const std::vector<ChessInfo>& GameModel::tray(Player colour) const {
    return trays_[colour == Player::BLACK ? 1 : 0];
}

bool GameModel::lastMoveWins() const {
    if (history_.empty()) return false;
    const XQ::StepRecord& r = history_.back();
    // The record is asked first: once a general has been taken, the win rule is not run on a board
    // that lacks it.
    return TookGeneral(r) || XQ::MoverWins(r.activer.color, grid_, map_, boardType_);
}

std::vector<std::string> GameModel::lastMoveEffects() const {
    if (history_.empty()) return {};
    const XQ::StepRecordInfo& mover = history_.back().activer;
    std::vector<std::string> effects;
    if (IsCapture(history_.back())) effects.emplace_back(XQ::CHI);
    XQ::EffectInfo e = XQ::GetTypes(mover.color, grid_, map_, boardType_, mover.state_old.name);
    effects.insert(effects.end(), e.list.begin(), e.list.end());
    return effects;
}

std::optional<BoardCoordMove> GameModel::generalCapture(Player side) const {
    // The last one in scan order, as the threat rings find them.
    XQ::ChessGrid copy = grid_;
    std::optional<BoardCoordMove> found;
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y) {
            const ChessInfo& c = grid_[x][y];
            if (c.color != side) continue;
            // The list is made from the piece alone, without the grid, so its squares are mere
            // candidates. The board test must come before at(), and CheckStep, which sees the
            // grid, has the last word.
            for (BoardCoord to : XQ::CreateCanMoveList(c)) {
                if (!XQ::OnBoard(to)) continue;
                const ChessInfo& t = at(to);
                if (t.name != ChessName::JIANG || t.color != XQ::Counter(side)) continue;
                if (XQ::CheckStep(c, t, map_, copy, boardType_, side))
                    found = BoardCoordMove({x, y}, to);
            }
        }
    return found;
}

}  // namespace xq
