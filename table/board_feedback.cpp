// Board feedback of the table: move dots, step markers, threat rings and the captured-piece
// trays. Main thread only; it reads the model and changes
// nothing of the game.
#include "rules/movegen.h"
#include "table/panel_game.h"

namespace xq {

using XQ::ChessName;
using XQ::Player;

namespace {
// A tray disc at kTrayScale is about 0.6 units wide; the slot leaves a small gap between discs.
constexpr float kTraySlot = 0.66f;
// Pieces stand on the board at BoardGeometry::kPieceScale, 1.45, so a disc has to be shrunk for
// the tray.
constexpr float kTrayScale = 0.8f;

// Goes from the last child to the first, so the indexes still to visit stay right when a destroyed
// child leaves the list. A null node is accepted, which lets callers pass a failed find straight
// in.
void destroyChildren(Node* n) {
    if (!n) return;
    for (size_t i = n->childCount(); i-- > 0;) n->child(i)->destroy();
}
}  // namespace

void PanelGame::clearCanMoveDot() {
    destroyChildren(BoardObject ? BoardObject->find("hint/dots") : nullptr);
}

// The list holds candidate squares only; onCreateCanMoveDot drops those the piece cannot really go
// to.
void PanelGame::onShowCanMoveDot(XQ::BoardCoord current) {
    onCreateCanMoveDot(current, XQ::CreateCanMoveList(model_.at(current)));
}

void PanelGame::onCreateCanMoveDot(XQ::BoardCoord current, const XQ::CoordList& list_dot) {
    Node* dots = BoardObject ? BoardObject->find("hint/dots") : nullptr;
    if (!dots) return;
    const XQ::ChessInfo& mover = model_.at(current);
    for (const XQ::BoardCoord& c : list_dot) {
        // Has to come before model_.at(c), since a candidate may lie outside the grid.
        if (!XQ::OnBoard(c)) continue;
        const XQ::ChessInfo& on = model_.at(c);
        if (on.color == mover.color) continue;
        if (!XQ::CheckStep(mover, on, model_.territory(), model_.grid(), model_.boardType(),
                           model_.player()))
            continue;
        Node* dot = engine()->templates().instantiate(DotInstantiate, dots);
        dot->setPosition(squarePosition(c));
    }
}

// Each side's markers have their own parent node, so clearing one side leaves the other's last
// step marked.
void PanelGame::clearStepPic(Player player) {
    destroyChildren(BoardObject ? BoardObject->find("hint/steps_" + XQ::LowerName(player))
                                : nullptr);
}

// Marks both squares of a step, taking the coordinates from the two records passed in. Nothing is
// cleared here: earlier markers of this player stay until clearStepPic.
void PanelGame::onCreateStepPic(const XQ::ChessInfo& current, const XQ::ChessInfo& target,
                                Player player) {
    Node* steps = BoardObject ? BoardObject->find("hint/steps_" + XQ::LowerName(player)) : nullptr;
    if (!steps) return;
    for (const XQ::ChessInfo* at : {&current, &target}) {
        Node* marker = engine()->templates().instantiate(StepInstantiate, steps);
        marker->setPosition(squarePosition(at->coordinate));
        marker->setScale({1, 1, 1});
    }
}

void PanelGame::clearCanDead() {
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y)
            if (Chess* c = chessAt(x, y); c && !c->isBlank()) c->HightLight(false, 0);
}

void PanelGame::onShowCanDead() {
    // Every piece rings what it attacks.
    for (const auto& file : model_.grid())
        for (const XQ::ChessInfo& c : file)
            if (!c.IsEmpty()) onCreateCanDead(c.coordinate, XQ::CreateCanMoveList(c), c.color);
}

void PanelGame::onCreateCanDead(XQ::BoardCoord current, const XQ::CoordList& list_dot,
                                Player player) {
    const XQ::ChessInfo& attacker = model_.at(current);
    for (const XQ::BoardCoord& c : list_dot) {
        if (!XQ::OnBoard(c)) continue;
        const XQ::ChessInfo& target = model_.at(c);
        if (target.IsEmpty() || target.color == attacker.color) continue;
        if (!XQ::CheckStep(attacker, target, model_.territory(), model_.grid(), model_.boardType(),
                           player))
            continue;
        // Style 1 rings what the side of model_.player() attacks, style 2 what the other side
        // attacks. Rings are only switched on here; clearCanDead switches them off.
        if (Chess* ring = view_.chessAt(c))
            ring->HightLight(true, player == model_.player() ? 1 : 2);
    }
}

// Lays the tray out afresh from its children, so it can be called after a piece is added or taken.
// Discs of one kind lie on the same spot, and a badge with their number is put there from the
// second one on. An emptied tray returns early, but only after its old badges are gone.
void PanelGame::refleshDead(Player color) {
    // The badges are made again; the tray lays its pieces out by kind, a badge counting
    // every kind held more than once.
    Node* N = node()->find("content/dead/" + XQ::LowerName(color) + "_nums");
    Node* T = node()->find("content/dead/" + XQ::LowerName(color));
    if (N)
        for (size_t i = N->childCount(); i-- > 0;) N->child(i)->destroy();
    if (!T || T->childCount() == 0) return;
    // A tray right of the centre grows to the left, any other to the right.
    float d = T->position().x > 0 ? -1.0f : 1.0f;
    // s counts the kinds passed so far that have no disc, so k - s is the next free slot. With one
    // disc of kind 1 and two of kind 3, kind 1 gets slot 0 and kind 3 slot 1: both its discs lie
    // at 0.66 (or -0.66) under a badge reading 2.
    int s = 0;
    for (int k = 0; k <= static_cast<int>(ChessName::NONE); ++k) {
        int i = 0;
        for (size_t ci = 0; ci < T->childCount(); ++ci) {
            Node* child = T->child(ci);
            Chess* c = child->getBehaviour<Chess>();
            // Done before the kind is tested, so each child gets the tray scale and loses a threat
            // ring it brought from the board.
            child->setScale({kTrayScale, kTrayScale, 1});
            if (c) c->HightLight(false, 0);
            if (!c || static_cast<int>(c->name()) != k) continue;
            ++i;
            Vec3 at{d * kTraySlot * (k - s), 0, 0};
            child->setPosition(at);
            if (i > 1 && N) {
                // The old badges were detached above, so only one made in this pass for the
                // same kind can be found here.
                Node* badge = nullptr;
                for (size_t bi = 0; bi < N->childCount() && !badge; ++bi)
                    if (!N->child(bi)->destroyed() && N->child(bi)->name() == std::to_string(k))
                        badge = N->child(bi);
                if (!badge) {
                    badge = engine()->templates().instantiate(NumInstantiate, N);
                    badge->setPosition(at);
                    // The kind number as name is how the third and later discs find this badge and
                    // raise its count.
                    badge->setName(std::to_string(k));
                }
                if (Node* num = badge->find("num")) num->setTextValue(std::to_string(i));
            }
        }
        if (i == 0) ++s;
    }
}

void PanelGame::clearDead(Player color) {
    Node* N = node()->find("content/dead/" + XQ::LowerName(color) + "_nums");
    Node* T = node()->find("content/dead/" + XQ::LowerName(color));
    NodeRef n = N, t = T;
    // The children are looked up when the frame ends, so discs added after this call in the same
    // frame go too. The references read as null if a node has gone by then, which destroyChildren
    // accepts.
    engine()->atEndOfFrame(node(), [n, t] {
        destroyChildren(n.get());
        destroyChildren(t.get());
    });
}

}  // namespace xq
