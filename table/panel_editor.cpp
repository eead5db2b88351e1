/*
 * Lets a developer lay out a position by hand and write it to disk as a level. onStart builds the
 * blanks, then the numbered tray pieces, then the stored level, and the later steps depend on the
 * earlier ones. Input then goes through one shared state, currentChess: onDown sets it, and
 * onBoard or onDel moves that piece and clears it, with onDrag built on these three. squares_
 * records which square a node stands on, and boardPieces reads it back when onButtonSave checks
 * the position, writes it and opens the table.
 */
#include "table/panel_editor.h"

#include <cmath>
#include <fstream>

#include "rules/board.h"
#include "rules/level.h"
#include "rules/setup.h"
#include "shell/app_context.h"

namespace xq {

using XQ::ChessName;
using XQ::Player;

namespace {

// The scale onDel gives a piece back in its tray, undoing the kPieceScale that setPos applied on
// the board.
constexpr float kTrayScale = 1.1f;
// Blanks lie behind the pieces (further away draws first).
constexpr float kBlankDepth = 5.0f;
constexpr int kBoardType = 2;

}  // namespace

// A node property that is absent leaves the reference as it was, and the two template names fall
// back to their present values, so a scene need only name what differs.
void PanelEditor::configure(const Props& props) {
    PanelBase::configure(props);
    configureBoard(props);
    if (Node* b = props.getNode("BoardObject")) BoardObject = b;
    if (Node* r = props.getNode("red")) red = r;
    if (Node* b = props.getNode("black")) black = b;
    ChessInstantiate = props.getString("ChessInstantiate", ChessInstantiate);
    BlankInstantiate = props.getString("BlankInstantiate", BlankInstantiate);
}

// Only the template's named controls are bound here. Blanks and tray pieces get their tap and drag
// handlers in code, in onStart and number.
void PanelEditor::handlers(HandlerTable& t) {
    t.on("onDown", this, &PanelEditor::onDown);
    t.on("onDel", this, &PanelEditor::onDel);
    t.on("onButtonSave", this, &PanelEditor::onButtonSave);
}

// rfind with position 0 can match only at the start of the name, so "chess_ma_red" gives MA while
// "red_chess_ma" gives NONE.
ChessName PanelEditor::setName(const std::string& name) {
    static const std::pair<const char*, ChessName> prefixes[] = {
        {"chess_bing", ChessName::BING}, {"chess_jiang", ChessName::JIANG},
        {"chess_shi", ChessName::SHI},   {"chess_xiang", ChessName::XIANG},
        {"chess_ma", ChessName::MA},     {"chess_che", ChessName::CHE},
        {"chess_pao", ChessName::PAO}};
    for (auto [prefix, kind] : prefixes)
        if (name.rfind(prefix, 0) == 0) return kind;
    return ChessName::NONE;
}

// Nothing is built until the call that reports the opening animation done. The order of the steps
// matters: loadLevel picks tray pieces by the kind that number gives them.
void PanelEditor::onStart(bool isAnimationDone) {
    if (!isAnimationDone || !BoardObject) return;
    // Step 1. A blank on every square, pressed to put the held piece there.
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y) {
            Node* n = engine()->templates().instantiate(BlankInstantiate, BoardObject.get());
            Chess* c = n->getBehaviour<Chess>();
            c->Init(XQ::EmptyChess({x, y}));
            // The name, such as "3 4" for x 3 and y 4, is how onDrag finds the blank again. Piece
            // names are plain numbers without a space, so the two cannot be confused.
            n->setName(std::to_string(x) + " " + std::to_string(y));
            setPos(c, {x, y});
            n->setTapHandler([this](Node* item) { onBoard(item); });
        }
    // Step 2. Number the tray pieces and mark their home slots.
    number();
    // Step 3. The saved level, laid out from the trays.
    loadLevel();
}

// One counter runs through both trays, so a name belongs to one piece and its slot across the
// whole scene. Children without a Chess or a word sprite are skipped and use up no number.
void PanelEditor::number() {
    int count = 1;
    for (Node* tray : {red.get(), black.get()}) {
        if (!tray) continue;
        Player colour = tray == red.get() ? Player::RED : Player::BLACK;
        std::vector<Node*> pieces;
        // The children are copied first because the loop below adds a slot node to the same tray
        // for each piece; walking the live list would run into those new nodes.
        for (size_t i = 0; i < tray->childCount(); ++i) pieces.push_back(tray->child(i));
        for (Node* p : pieces) {
            Chess* c = p->getBehaviour<Chess>();
            Node* word = p->find("word");
            if (!c || !word || !word->sprite()) continue;
            XQ::ChessInfo info;
            info.name = setName(word->sprite()->name);
            info.color = colour;
            c->Init(info);
            std::string name = std::to_string(count++);
            p->setName(name);
            Node* slot = tray->addChild(name);
            // The slot takes the position the template gave the piece, so this must happen before
            // loadLevel moves anything.
            slot->setPosition(p->position());
            p->setDragHandler(
                [this](Node* item, DragPhase phase, Vec2 at) { onDrag(item, phase, at); });
        }
    }
}

// A piece and its slot share a name, so the name alone is not enough: the node without a Chess is
// the slot. Returns null when there is none.
Node* PanelEditor::homeSlot(Node* tray, const std::string& name) const {
    for (size_t i = 0; i < tray->childCount(); ++i) {
        Node* n = tray->child(i);
        if (n->name() == name && !n->getBehaviour<Chess>()) return n;
    }
    return nullptr;
}

// A missing resource is not an error and leaves the blanks empty. Otherwise the work is done in
// two passes, first matching entries to pieces, then moving them.
void PanelEditor::loadLevel() {
    auto text = engine()->resources().text("canju0");
    if (!text) return;
    XQ::Position level;
    std::vector<XQ::BoardCoord> order;
    if (auto err = XQ::ParseLevel(*text, level, &order)) {
        toast("canju0: " + err->message);
        return;
    }
    // Every entry finds its tray piece before any is moved, so a bad entry changes nothing.
    std::vector<std::pair<Chess*, XQ::ChessInfo>> placed;
    for (size_t i = 0; i < order.size(); ++i) {
        XQ::ChessInfo info = level.cis[order[i].x][order[i].y];
        info.coordinate = order[i];
        Node* tray = info.color == Player::RED ? red.get() : black.get();
        // Takes the first tray piece of the right kind that no earlier entry has claimed. Matched
        // pieces are still in the tray during this pass, so without the taken test two entries for
        // the same kind would both get the same piece.
        Chess* free = nullptr;
        for (size_t k = 0; tray && k < tray->childCount() && !free; ++k) {
            Chess* c = tray->child(k)->getBehaviour<Chess>();
            if (!c || c->name() != info.name) continue;
            bool taken = false;
            for (auto& [p, _] : placed) taken = taken || p == c;
            if (!taken) free = c;
        }
        if (!free) {
            toast("canju0: state[" + std::to_string(i) + "] \"n\": no " + XQ::LowerName(info.name) +
                  " left in the " + XQ::LowerName(info.color) + " tray");
            return;
        }
        placed.emplace_back(free, info);
    }
    // Reached only when all entries have a piece. setPos takes the piece out of its tray, which is
    // why it cannot be called inside the search above.
    for (auto& [c, info] : placed) {
        c->Init(info);
        setPos(c, info.coordinate);
    }
}

// A node without an entry in squares_ gives a default coordinate, which is how tray pieces are
// told from placed ones.
XQ::BoardCoord PanelEditor::square(const Node* n) const {
    auto it = squares_.find(n);
    return it == squares_.end() ? XQ::BoardCoord() : it->second;
}

// squares_ is updated here but the coordinate inside the Chess is not, so code that needs a
// piece's square must ask square(). The parent is set before scale and position, since both are
// meant relative to the board.
void PanelEditor::setPos(Chess* chess, XQ::BoardCoord at) {
    Node* n = chess->node();
    squares_[n] = at;
    n->setParent(BoardObject.get());
    n->setScale({kPieceScale, kPieceScale, 1});
    n->setPosition(squarePosition(at, chess->isBlank() ? kBlankDepth : 0.0f));
}

// Puts down whatever was held before picking up the new piece, so at most one is raised. Pressing
// the held piece again lowers and raises it, and an item without a Chess just ends the hold.
void PanelEditor::onDown(Node* item) {
    if (Node* held = currentChess.get())
        if (Chess* c = held->getBehaviour<Chess>()) c->Hold(false);
    Chess* c = item ? item->getBehaviour<Chess>() : nullptr;
    currentChess = c ? item : nullptr;
    if (c) c->Hold(true);
}

// The blank is only read for its square and stays where it is, so the square can be pressed again
// once the piece has left. Without a held piece the press does nothing.
void PanelEditor::onBoard(Node* item) {
    Node* held = currentChess.get();
    Chess* blank = item ? item->getBehaviour<Chess>() : nullptr;
    if (!held || !blank) return;
    Chess* c = held->getBehaviour<Chess>();
    c->Hold(false);
    setPos(c, square(item));
    currentChess = NodeRef();
}

// Turns a world point into a square by taking off the board's origin and scale, then the offset of
// the first square, then dividing by the spacing. With origin 0, scale 2, board_x -4 and
// board_space 1, world x 2.6 becomes 1.3, then 5.3, and rounds to column 5.
XQ::BoardCoord PanelEditor::squareAt(Vec2 world) const {
    Vec3 origin = BoardObject->worldPosition();
    Vec2 scale = BoardObject->worldScale();
    // A board scaled to zero has no usable squares, and the divisions below would yield no finite
    // number.
    if (scale.x == 0 || scale.y == 0) return {};
    float fx = ((world.x - origin.x) / scale.x - board_x) / board_space;
    float fy = ((world.y - origin.y) / scale.y - board_y) / board_space;
    XQ::BoardCoord at{static_cast<int>(std::lround(fx)), static_cast<int>(std::lround(fy))};
    return XQ::OnBoard(at) ? at : XQ::BoardCoord();
}

void PanelEditor::onDrag(Node* item, DragPhase phase, Vec2 world) {
    Chess* c = item ? item->getBehaviour<Chess>() : nullptr;
    if (!c) return;
    switch (phase) {
        case DragPhase::Begin:
            onDown(item);
            // The parent is kept together with the local position and scale, because a piece may
            // be lifted from a tray or from the board and these values mean something only under
            // that parent.
            lift_ = {item->parent(), item->position(), item->scale()};
            return;
        case DragPhase::Move: {
            Vec3 w = item->worldPosition();
            // Depth is kept from the piece itself; the drag point has only x and y.
            item->setWorldPosition({world.x, world.y, w.z});
            return;
        }
        case DragPhase::End:
            break;
    }
    // onBoard and onDel act on currentChess, not on item. If another press took over the hold
    // during the drag, going on would move the wrong piece.
    if (currentChess.get() != item) return;
    XQ::BoardCoord at = squareAt(world);
    if (!XQ::OnBoard(at)) {
        onDel(item);
        return;
    }
    for (size_t i = 0; i < BoardObject->childCount(); ++i) {
        Node* n = BoardObject->child(i);
        Chess* other = n->getBehaviour<Chess>();
        // The dragged piece is skipped, so letting go over its own square counts as free. Its
        // squares_ entry still names the old square, since moving it changes only its position.
        if (n == item || !other || other->isBlank() || !(square(n) == at)) continue;
        // Another piece holds the square: back where it was picked up.
        if (Node* parent = lift_.parent.get()) item->setParent(parent);
        // The position is local, so it is set after the parent is back. squares_ needs no repair
        // because the drag did not touch it.
        item->setPosition(lift_.position);
        item->setScale(lift_.scale);
        c->Hold(false);
        currentChess = NodeRef();
        return;
    }
    onBoard(BoardObject->find(std::to_string(at.x) + " " + std::to_string(at.y)));
}

// The argument is ignored: the held piece is the one removed, whether the remove control or onDrag
// calls this.
void PanelEditor::onDel(Node*) {
    Node* held = currentChess.get();
    if (!held) return;
    Chess* c = held->getBehaviour<Chess>();
    c->Hold(false);
    Node* tray = c->color() == Player::RED ? red.get() : black.get();
    if (Node* slot = tray ? homeSlot(tray, held->name()) : nullptr) {
        held->setParent(tray);
        // Ahead of its slot, so that the tray's name finds the piece rather than the slot.
        held->setSiblingIndex(slot->siblingIndex());
        held->setPosition(slot->position());
        held->setScale({kTrayScale, kTrayScale, 1});
    }
    // From here on square() reports the piece as off the board.
    squares_.erase(held);
    currentChess = NodeRef();
}

// Kind and colour come from the Chess, the square from squares_, because setPos does not update
// the coordinate stored in the Chess.
std::vector<XQ::ChessInfo> PanelEditor::boardPieces() const {
    std::vector<XQ::ChessInfo> pieces;
    if (!BoardObject) return pieces;
    for (size_t i = 0; i < BoardObject->childCount(); ++i) {
        Chess* c = BoardObject->child(i)->getBehaviour<Chess>();
        if (!c || c->isBlank()) continue;
        XQ::ChessInfo piece = XQ::EmptyChess(square(c->node()));
        piece.name = c->name();
        piece.color = c->color();
        pieces.push_back(piece);
    }
    return pieces;
}

std::string PanelEditor::savePath() const {
    return (engine()->resources().overrideDir() / "canju0.json").string();
}

// Checks first, then writes, then switches scene. An empty board, a fault or a failed write each
// return before the exchange is changed, so the editor stays open with the pieces as they are.
void PanelEditor::onButtonSave(Node*) {
    std::vector<XQ::ChessInfo> pieces = boardPieces();
    if (pieces.empty()) return;
    // A board no set of pieces can hold would not be playable on the table: say so and keep
    // the old file. Placements no game reaches are only named.
    XQ::ChessGrid grid = XQ::EmptyGrid();
    for (const XQ::ChessInfo& c : pieces) grid[c.coordinate.x][c.coordinate.y] = c;
    if (auto fault = XQ::PieceSetFault(grid)) {
        toast("不能保存: " + *fault);
        return;
    }
    // Worked out here but logged only after a successful write; warnings do not stop the save.
    std::vector<std::string> warnings = XQ::PlacementWarnings(grid, Player::RED, kBoardType);
    // Written beside and renamed, so a failed write never leaves half a level.
    std::filesystem::path file = savePath(), part = file;
    // The temporary file sits in the same folder as the target, so the rename need not cross file
    // systems.
    part += ".part";
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    {
        // The inner block closes the stream before the rename. An open or write that failed leaves
        // the stream in a failed state, so the one flush test below catches both.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << XQ::WriteLevel(pieces);
        if (!out.flush()) ec = std::make_error_code(std::errc::io_error);
    }
    if (!ec) std::filesystem::rename(part, file, ec);
    if (ec) {
        // remove overwrites ec, which is fine here because the failure has already been decided.
        std::filesystem::remove(part, ec);
        logError("the level editor cannot write " + file.string());
        toast("保存失败");
        return;
    }
    if (!warnings.empty()) logWarning("canju0: " + warnings.front());
    options->IsEditor = true;
    // Tried at once on the table as an endgame (every endgame now plays canju0).
    Exchange& x = context().exchange;
    // The table reads a level only when CanJuNum is above 0; at 0 or below it would set up the
    // standard opening instead of the saved board.
    if (x.CanJuNum <= 0) x.CanJuNum = 1;
    x.CanJuMap = Exchange::GetCanJuMap(x.CanJuNum);
    x.Level = 5;
    engine()->loadScene(context().sceneNames.GAME);
}

void PanelEditor::toast(const std::string& text) {
    logWarning("level editor: " + text);
    context().instance.App().OpenToast(text);
}

}  // namespace xq
