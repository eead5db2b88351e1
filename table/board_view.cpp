/*
 * Keeps ChessArray, one node reference per square, in step with the model by replaying its
 * records. forward and back fetch the nodes of both squares first, because put overwrites the cell
 * it writes to. Captured nodes are stacked by colour and popped from the end, so records must be
 * taken back in the reverse of the order they were played.
 */
#include "table/board_view.h"

namespace xq {

using XQ::BoardCoord;
using XQ::Player;

namespace {
int side(Player colour) {
    return colour == Player::BLACK ? 1 : 0;
}
}  // namespace

// order has to name each occupied square once: the second pass makes blanks only, so a piece left
// out gets no node.
void BoardView::build(const GameModel& model, const std::vector<BoardCoord>& order) {
    for (BoardCoord c : order) place(ChessInstantiate, model.at(c));
    for (const auto& file : model.grid())
        for (const XQ::ChessInfo& c : file)
            if (c.IsEmpty()) place(BlankInstantiate, c);
}

void BoardView::clear() {
    for (auto& file : ChessArray)
        for (NodeRef& cell : file) {
            if (Node* n = cell.get()) n->destroy();
            cell = NodeRef();
        }
    // Forgets the captured nodes without destroying them.
    for (auto& nodes : captured_) nodes.clear();
}

Chess* BoardView::chessAt(BoardCoord c) const {
    Node* n = nodeAt(c);
    return n ? n->getBehaviour<Chess>() : nullptr;
}

Node* BoardView::nodeAt(BoardCoord c) const {
    return XQ::OnBoard(c) ? ChessArray[c.x][c.y].get() : nullptr;
}

std::optional<BoardCoord> BoardView::squareOf(const Node* n) const {
    // Without this test a null n would match the first empty cell.
    if (!n) return std::nullopt;
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y)
            if (ChessArray[x][y].get() == n) return BoardCoord{x, y};
    return std::nullopt;
}

Chess* BoardView::place(const std::string& templateName, const XQ::ChessInfo& info) {
    Node* n = BoardObject->engine()->templates().instantiate(templateName, BoardObject.get());
    Chess* c = n->getBehaviour<Chess>();
    c->Init(info);
    put(c, info.coordinate, nullptr, false, false);
    // The handler is attached as the node is made; setting onTap later does not reach existing
    // nodes.
    if (onTap) n->setTapHandler(onTap);
    return c;
}

// Does not touch the cell the piece came from; the caller must fill it. With the default geometry,
// square 4 9 is named "4 9" and lies at x 0, y -5.04.
void BoardView::put(Chess* chess, BoardCoord at, std::function<void(Chess*)> done, bool isAnim,
                    bool isRollBack) {
    Node* n = chess->node();
    ChessArray[at.x][at.y] = n;
    n->setName(std::to_string(at.x) + " " + std::to_string(at.y));
    n->setParent(BoardObject.get());
    n->setScale({BoardGeometry::kPieceScale, BoardGeometry::kPieceScale, 1});
    chess->Travel(geometry.squarePosition(at), isAnim, isRollBack, std::move(done));
}

void BoardView::capture(Chess* chess, BoardCoord at) {
    Node* n = chess->node();
    n->setName(std::to_string(at.x) + " " + std::to_string(at.y));
    // Recorded with or without a tray, so back can find a hidden piece too.
    captured_[side(chess->color())].push_back(n);
    Node* tray = trayOf ? trayOf(chess->color()) : nullptr;
    if (!tray) {
        n->setActive(false);
        return;
    }
    n->setParent(tray);
    if (onTray) onTray(chess->color());
}

void BoardView::forward(const XQ::StepRecord& r, std::function<void(Chess*)> arrived) {
    XQ::BoardCoordMove m = MoveOf(r);
    Chess* mover = chessAt(m.state_old);
    Chess* target = chessAt(m.state_new);
    if (!mover || !target) return;
    if (!IsCapture(r)) {
        put(target, m.state_old, nullptr, false, false);
    } else {
        // Overwrites the origin's cell, which is why mover was fetched before. The captured
        // piece's cell is taken over by the last put.
        place(BlankInstantiate, XQ::EmptyChess(m.state_old));
        capture(target, m.state_new);
    }
    put(mover, m.state_new, std::move(arrived), true, false);
}

void BoardView::back(const XQ::StepRecord& r, std::function<void()> done) {
    XQ::BoardCoordMove m = MoveOf(r);
    Chess* mover = chessAt(m.state_new);
    Chess* left = chessAt(m.state_old);  // the blank that took the mover's place
    if (!IsCapture(r)) {
        if (left) put(left, m.state_new, nullptr, false, false);
    } else {
        // Its cell is refilled when the mover is put home below.
        if (left) left->node()->destroy();
        std::vector<NodeRef>& taken = captured_[side(r.passiver.color)];
        Node* n = taken.empty() ? nullptr : taken.back().get();
        if (!taken.empty()) taken.pop_back();
        Node* tray = trayOf ? trayOf(r.passiver.color) : nullptr;
        if (n && tray) {
            // From the tray: it flies back from where it lies.
            Vec3 world = n->worldPosition();
            n->setParent(BoardObject.get());
            n->setWorldPosition(world);
            put(n->getBehaviour<Chess>(), m.state_new, nullptr, true, true);
            // Called once the piece has left, so the tray is laid out without it.
            if (onTray) onTray(r.passiver.color);
        } else if (n) {
            n->setActive(true);
            put(n->getBehaviour<Chess>(), m.state_new, nullptr, false, false);
        }
    }
    if (!mover) {
        // With no mover there is no arrival to wait for, so done runs at once and the caller can
        // go on.
        if (done) done();
        return;
    }
    NodeRef board = BoardObject;
    put(
        mover, m.state_old,
        [board, done](Chess*) {
            // If the board is destroyed during the journey, done is not called.
            if (board && done) done();
        },
        true, true);
}

}  // namespace xq
