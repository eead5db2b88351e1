// The level editor and the replay of a recorded game, headless through Driver: pieces picked
// from the trays and put down, sent home, the board saved as canju0 into the user data folder
// and tried on the table; the "steps" record stepped forwards and backwards; malformed entries
// and steps refused with a toast and the board unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/driver.h"
#include "rules/board.h"
#include "rules/fen.h"
#include "rules/movegen.h"
#include "rules/outcome.h"
#include "rules/steps.h"
#include "shell/app_context.h"
#include "shell/layout.h"
#include "table/panel_editor.h"
#include "table/panel_editor_steps.h"
#include "table/panel_game.h"
#include "tests/support/temp_dir.h"

namespace xqtest {
using namespace xq;
namespace fs = std::filesystem;
using XQ::ChessName;
using XQ::Player;

namespace {

// Tray pieces are numbered in the template's order: red's back rank 1..9 (chariot, horse,
// elephant, advisor, general, ...), its cannons and soldiers 10..16, then black 17..32.
constexpr const char* kRedGeneral = "5";
// These strings are node names, not indices: put() joins them to a tray or board path. Red's
// chariots stand at the two ends of the back rank, hence 1 and 9.
constexpr const char* kRedChariot = "1";
constexpr const char* kRedChariot2 = "9";
constexpr const char* kBlackGeneral = "21";

// What stands where: kind and colour of every square.
std::vector<std::pair<ChessName, Player>> kinds(const XQ::ChessGrid& g) {
    // The result runs file by file, so square (x, y) sits at index x * maxY + y, and two boards
    // compare equal when they hold the same kinds and colours on the same squares.
    std::vector<std::pair<ChessName, Player>> v;
    for (const auto& file : g)
        for (const XQ::ChessInfo& c : file) v.emplace_back(c.name, c.color);
    return v;
}

// Blanks are named by square, while a placed piece keeps its tray number, so the two do not share
// names under the board. A blank stays in place beneath a piece: the drag test looks up the one
// under the general.
std::string blank(int x, int y) {
    return "editor/content/board/" + std::to_string(x) + " " + std::to_string(y);
}

// Runs the editor and replay scenes over a private user data folder. The folder lives as long as
// the test, while open() may be called again within one test, building a fresh driver over the
// same folder; saved() then reads what the scene left on disk.
class EditorTest : public ::testing::Test {
protected:
    // Opens scene with the user data folder's Resources/ holding files (name -> text).
    void open(const std::string& scene, std::map<std::string, std::string> files = {}) {
        // Both steps can be repeated: create_directories accepts a folder that exists, and
        // ofstream truncates, so a second open() replaces the files it names and leaves others as
        // they were.
        fs::create_directories(fs::path(data) / "Resources");
        for (auto& [name, text] : files) std::ofstream(fs::path(data) / "Resources" / name) << text;
        DriverOptions o;
        o.config.assetsDir = XQ_ASSETS_DIR;
        o.config.userDataDir = data.path();
        o.temporaryUserData = false;
        o.setup = [this](Engine& e) {
            registerShellBehaviours(e.behaviours());
            table = registerTable(e);
            table->replySeed = 1;
            table->pause = [](std::chrono::milliseconds) {};
            e.templates().instantiate("audio");
        };
        o.scene = scene;
        // The old driver goes first. Assigning alone would build the new engine while the old one
        // was still alive.
        d.reset();
        d = std::make_unique<Driver>(std::move(o));
        d->frames(2);
    }
    PanelEditor* editor() {
        Node* n = d->find("editor");
        return n ? n->getBehaviour<PanelEditor>() : nullptr;
    }
    PanelEditor_steps* replay() {
        return d->find("editor_steps")->getBehaviour<PanelEditor_steps>();
    }
    std::string toastText() {
        Node* t = d->find("toast/content/info");
        return t && t->text() ? t->text()->value : "";
    }
    // Picks a tray or board piece and puts it down on (x, y).
    void put(const std::string& piece, int x, int y) {
        // A piece's parent changes when it is placed, so it is looked for on the board and then in
        // the trays, and the tap uses its current path. A failed ASSERT leaves put() but not the
        // calling test.
        Node* p = d->find("editor/content/board/" + piece);
        if (!p) p = d->find("editor/content/red/" + piece);
        if (!p) p = d->find("editor/content/black/" + piece);
        ASSERT_TRUE(p) << piece;
        ASSERT_TRUE(d->tap(p->path())) << piece;
        ASSERT_TRUE(d->tap(blank(x, y))) << x << " " << y;
    }
    std::string saved() {
        std::ifstream in(fs::path(data) / "Resources" / "canju0.json");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Every cell of the replay's grid holds a live node whose record is the model's square.
    void expectReplayMatchesModel() {
        // Replay nodes carry the name of their square, so a step has to rename the nodes it moves.
        // The active check catches a hidden, taken piece left in the grid where a blank or the
        // taker belongs.
        PanelEditor_steps* r = replay();
        for (int x = 0; x < XQ::maxX; ++x)
            for (int y = 0; y < XQ::maxY; ++y) {
                Chess* c = r->chessAt(x, y);
                ASSERT_TRUE(c) << x << " " << y;
                const XQ::ChessInfo& m = r->model().at({x, y});
                EXPECT_EQ(c->node()->name(), std::to_string(x) + " " + std::to_string(y));
                EXPECT_EQ(c->name(), m.name) << x << " " << y;
                EXPECT_EQ(c->color(), m.color) << x << " " << y;
                EXPECT_TRUE(c->node()->activeInHierarchy()) << x << " " << y;
            }
    }
    int pieceNodes() {
        // Counts visible pieces: a taken one is inactive and drops out, as do blanks and children
        // without a Chess, such as the hint node. After one capture the count goes from 32 to 31.
        int n = 0;
        Node* board = d->find("editor_steps/content/board");
        for (size_t i = 0; i < board->childCount(); ++i)
            if (Chess* c = board->child(i)->getBehaviour<Chess>())
                n += !c->isBlank() && c->node()->activeSelf();
        return n;
    }

    // Declared ahead of the driver: members are destroyed in reverse order, so the engine is gone
    // before the folder is deleted.
    TempDir data{"xq-editor"};
    std::unique_ptr<Driver> d;
    std::shared_ptr<TableOptions> table;
};

// A readable level without pieces, for tests that start from a bare board. It has no final
// newline, while a saved level ends with one, so the text shows whether a save rewrote the file.
const char* kEmptyLevel = R"({"state":[]})";

TEST_F(EditorTest, TrayPiecesAreNumberedWithAHomeSlotEach) {
    open("editor", {{"canju0.json", kEmptyLevel}});
    Node* red = d->find("editor/content/red");
    Node* black = d->find("editor/content/black");
    for (auto [piece, tray, kind, colour] : {std::tuple{"1", red, ChessName::CHE, Player::RED},
                                             {"5", red, ChessName::JIANG, Player::RED},
                                             {"16", red, ChessName::PAO, Player::RED},
                                             {"21", black, ChessName::JIANG, Player::BLACK},
                                             {"27", black, ChessName::BING, Player::BLACK}}) {
        Node* p = tray->find(piece);
        ASSERT_TRUE(p) << piece;
        Chess* c = p->getBehaviour<Chess>();
        ASSERT_TRUE(c) << piece;
        EXPECT_EQ(c->name(), kind) << piece;
        EXPECT_EQ(c->color(), colour) << piece;
    }
    // 16 pieces and 16 slots in each tray; 90 blanks on the board.
    EXPECT_EQ(red->childCount(), 32u);
    EXPECT_EQ(black->childCount(), 32u);
    EXPECT_EQ(d->find("editor/content/board")->childCount(), 90u);
    // setName derives a piece kind from a sprite name, with or without the colour suffix; a name
    // such as blank gives NONE.
    EXPECT_EQ(PanelEditor::setName("chess_xiang_black"), ChessName::XIANG);
    EXPECT_EQ(PanelEditor::setName("chess_shi"), ChessName::SHI);
    EXPECT_EQ(PanelEditor::setName("blank"), ChessName::NONE);
}

TEST_F(EditorTest, PlacedPiecesMoveAndGoBackToTheirExactSlot) {
    open("editor", {{"canju0.json", kEmptyLevel}});
    PanelEditor* e = editor();
    Node* piece = d->find("editor/content/red/3");
    // Positions are local to the parent, so the tray slot is noted before the piece is reparented
    // and compared again once it is back under the tray.
    Vec3 home = piece->position();
    put("3", 2, 9);
    EXPECT_EQ(piece->parent(), d->find("editor/content/board"));
    EXPECT_EQ(e->square(piece), (XQ::BoardCoord{2, 9}));
    Vec3 at = piece->position();
    EXPECT_FLOAT_EQ(at.x, e->board_x + e->board_space * 2);
    EXPECT_FLOAT_EQ(at.y, e->board_y + e->board_space * 9);
    // Picked again from the board and put elsewhere.
    put("3", 6, 9);
    EXPECT_EQ(e->square(piece), (XQ::BoardCoord{6, 9}));
    // Removed: back in the red tray, on the slot it came from.
    ASSERT_TRUE(d->tap("editor/content/board/3"));
    ASSERT_TRUE(d->tap("editor/content/buttons/del"));
    EXPECT_EQ(piece->parent(), d->find("editor/content/red"));
    EXPECT_EQ(piece->position(), home);
    EXPECT_FLOAT_EQ(piece->scale().x, 1.1f);
    EXPECT_EQ(d->find("editor/content/red/3"), piece);
    EXPECT_TRUE(e->boardPieces().empty());
    // Nothing held: a blank and the remove control do nothing.
    EXPECT_TRUE(d->tap(blank(0, 0)));
    EXPECT_TRUE(d->tap("editor/content/buttons/del"));
    EXPECT_TRUE(e->boardPieces().empty());
}

TEST_F(EditorTest, DraggedPiecesArePutDownWhereTheyAreLetGo) {
    open("editor", {{"canju0.json", kEmptyLevel}});
    PanelEditor* e = editor();
    Node* board = d->find("editor/content/board");
    Node* general = d->find("editor/content/red/5");
    Node* chariot = d->find("editor/content/red/1");
    const Vec3 generalHome = general->position(), chariotHome = chariot->position();
    auto dragTo = [&](Node* piece, int x, int y) {
        // Piece and square may hang under different parents, so their local positions cannot be
        // subtracted; the drag offset is the difference of world positions.
        Vec3 from = piece->worldPosition(), to = d->find(blank(x, y))->worldPosition();
        return d->drag(piece->path(), to.x - from.x, to.y - from.y);
    };
    auto square = [&](Node* piece) { return e->square(piece); };
    // From the tray to a square, then from that square to another.
    ASSERT_TRUE(dragTo(general, 4, 9));
    EXPECT_EQ(general->parent(), board);
    EXPECT_EQ(square(general), (XQ::BoardCoord{4, 9}));
    ASSERT_TRUE(dragTo(general, 3, 9));
    EXPECT_EQ(square(general), (XQ::BoardCoord{3, 9}));
    EXPECT_FLOAT_EQ(general->position().x, e->board_x + e->board_space * 3);
    EXPECT_FLOAT_EQ(general->position().y, e->board_y + e->board_space * 9);
    // Let go over another piece: back in the tray where it was picked up.
    ASSERT_TRUE(dragTo(chariot, 3, 9));
    EXPECT_EQ(chariot->parent(), d->find("editor/content/red"));
    EXPECT_EQ(chariot->position(), chariotHome);
    // Let go off the board: back to its slot in the tray.
    ASSERT_TRUE(d->drag(general->path(), 0, -9));
    EXPECT_EQ(general->parent(), d->find("editor/content/red"));
    EXPECT_EQ(general->position(), generalHome);
    EXPECT_TRUE(e->boardPieces().empty());
    // A piece still held here would be put down by the next tap on a blank.
    EXPECT_FALSE(e->currentChess);
}

TEST_F(EditorTest, SavingTheTwoGeneralsWritesThemInBoardOrderAndTriesThemOnTheTable) {
    open("editor", {{"canju0.json", kEmptyLevel}});
    put(kRedGeneral, 4, 0);
    put(kBlackGeneral, 4, 9);
    ASSERT_TRUE(d->tap("editor/content/buttons/save"));
    // pos is the file digit followed by the rank digit: (4, 0) is written as 40 and (4, 9) as 49.
    // Comparing the full text also fixes the key order and the final newline.
    EXPECT_EQ(saved(),
              R"({"state":[{"c":"r","n":"jiang","pos":"40"},{"c":"b","n":"jiang","pos":"49"}]})"
              "\n");
    EXPECT_TRUE(table->IsEditor);
    d->frames(3);
    Node* g = d->find("game");
    ASSERT_TRUE(g);
    PanelGame* game = g->getBehaviour<PanelGame>();
    EXPECT_EQ(game->model().pieceCount(), 2);
    EXPECT_EQ(game->model().at({4, 0}).name, ChessName::JIANG);
    EXPECT_EQ(game->model().at({4, 0}).color, Player::RED);
    d->frames(2);
    EXPECT_EQ(g->find("content/players/difen")->text()->value, "自定义残局\n试玩")
        << "the editor's board is no level of the map";
}

TEST_F(EditorTest, BoardsThatCannotBePlayedAreNotSaved) {
    struct Case {
        std::vector<std::pair<const char*, XQ::BoardCoord>> pieces;
        std::string toast;  // "" : nothing happens at all
    };
    // Neither a lone general nor red's general with a chariot passes: black's general is missing
    // in both, and the toast has to mention a general. Reopening in each round restores the empty
    // level on disk, which the saved() check relies on.
    for (const Case& c :
         std::vector<Case>{{{}, ""},
                           {{{kRedGeneral, {4, 9}}}, "不能保存"},
                           {{{kRedGeneral, {4, 9}}, {kRedChariot, {0, 0}}}, "不能保存"}}) {
        open("editor", {{"canju0.json", kEmptyLevel}});
        for (auto [piece, at] : c.pieces) put(piece, at.x, at.y);
        ASSERT_TRUE(d->tap("editor/content/buttons/save"));
        d->frames(2);
        EXPECT_TRUE(d->find("editor")) << c.toast;
        EXPECT_EQ(saved(), kEmptyLevel);
        EXPECT_FALSE(table->IsEditor);
        EXPECT_EQ(toastText().rfind(c.toast, 0), 0u) << toastText();
        if (!c.toast.empty()) {
            EXPECT_NE(toastText().find("general"), std::string::npos) << toastText();
        }
    }
}

TEST_F(EditorTest, TheSavedLevelIsLaidOutFromTheTraysNextTime) {
    // The chariots are spelled che and CHE, so letter case must not matter. pos 83 means (8, 3),
    // and pieces are matched to tray nodes by kind and colour, since the file holds no tray
    // numbers.
    open("editor", {{"canju0.json",
                     R"({"state":[{"c":"b","n":"jiang","pos":"40"},{"c":"r","n":"che","pos":"01"},)"
                     R"({"c":"r","n":"CHE","pos":"83"},{"c":"r","n":"jiang","pos":"39"}]})"}});
    std::vector<XQ::ChessInfo> pieces = editor()->boardPieces();
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(editor()->square(d->find("editor/content/board/" + std::string(kBlackGeneral))),
              (XQ::BoardCoord{4, 0}));
    // The two chariots are the first two of the red tray.
    EXPECT_EQ(editor()->square(d->find("editor/content/board/" + std::string(kRedChariot))),
              (XQ::BoardCoord{0, 1}));
    EXPECT_TRUE(d->find("editor/content/board/" + std::string(kRedChariot2)));
}

TEST_F(EditorTest, AMalformedEntryIsToastedAndLeavesTheBoardEmpty) {
    struct Case {
        const char* level;
        const char* says;
    };
    // Entries are counted from 0, so the third chariot is reported as state[2]: the red tray has
    // two. The two good entries ahead of it must not stay on the board, hence the checks for no
    // board pieces and a full tray of 32 children.
    for (auto c : std::vector<Case>{
             {R"({"state":[{"c":"r","n":"che","pos":"01"},{"c":"r","n":"che","pos":"02"},)"
              R"({"c":"r","n":"che","pos":"03"}]})",
              "state[2] \"n\": no che left in the red tray"},
             {R"({"state":[{"c":"r","n":"jiang","pos":"49"},{"c":"b","n":"queen","pos":"40"}]})",
              "state[1] \"n\": unknown piece"},
             {R"({"state":[{"c":"r","n":"jiang","pos":"x9"}]})", "state[0] \"pos\""},
             {R"({"state":[{"c":"r","n":"jiang","pos":"4"}]})", "state[0] \"pos\""},
             {R"({"state":[)", "not valid JSON"}}) {
        open("editor", {{"canju0.json", c.level}});
        EXPECT_NE(toastText().find(c.says), std::string::npos) << toastText();
        EXPECT_EQ(toastText().rfind("canju0", 0), 0u) << toastText();
        EXPECT_TRUE(editor()->boardPieces().empty()) << c.level;
        EXPECT_EQ(d->find("editor/content/red")->childCount(), 32u);
    }
}

// The mate in one laid out, saved, played on the table and won.
TEST_F(EditorTest, AMateInOneLaidOutSavedAndWonOnTheTable) {
    open("editor", {{"canju0.json", kEmptyLevel}});
    put(kBlackGeneral, 4, 0);
    put(kRedGeneral, 3, 9);
    put(kRedChariot, 0, 1);
    put(kRedChariot2, 8, 3);
    ASSERT_TRUE(d->tap("editor/content/buttons/save"));
    d->frames(3);
    ASSERT_TRUE(d->find("game"));
    PanelGame* game = d->find("game")->getBehaviour<PanelGame>();
    EXPECT_EQ(game->model().pieceCount(), 4);
    // The chariot's move to (8, 0) gives check along row 0 and covers (3, 0) and (5, 0) as well.
    // The other chariot on (0, 1) holds the row below, so the general has no square to go to, and
    // black has no other piece to block or capture with.
    ASSERT_TRUE(d->tap("game/content/board/8 3"));
    ASSERT_TRUE(d->tap("game/content/board/8 0"));
    ASSERT_TRUE(d->runUntil([&] { return game->isDone(); }, 30));
    EXPECT_EQ(game->resultText(), "红方胜");
}

// A step is colour, from-x, from-y, to-x, to-y, with | between steps. Red's cannon goes to the
// centre file, black's horse comes out, the cannon jumps its own soldier on (4, 6) to take the one
// on (4, 3), and the horse takes the cannon. That makes two captures in a row on one square.
std::string replayedSteps() {
    return R"(r,1,7,4,7|b,7,0,6,2|r,4,7,4,3|b,6,2,4,3)";
}

TEST_F(EditorTest, TheShippedRecordIsALegalGameOfFortyStepsAtLeast) {
    // With no files given, the test folder holds no steps.txt, so the replay shows the record that
    // comes with the assets.
    open("editor_steps");
    PanelEditor_steps* r = replay();
    ASSERT_GE(r->steps.size(), 40u);
    GameModel model;
    // This model is separate from the replay's and starts at the opening. Each step must name the
    // side to move and be among its legal moves before it is made, so an error is reported at the
    // first bad step rather than showing up later.
    model.reset(model.opening());
    bool captured = false;
    for (size_t i = 0; i < r->steps.size(); ++i) {
        Player colour;
        XQ::BoardCoordMove m;
        ASSERT_FALSE(XQ::ParseStep(r->steps[i], colour, m)) << i;
        ASSERT_EQ(colour, model.turn()) << i;
        XQ::MoveList legal = XQ::LegalMoves(colour, model.grid(), model.territory(), 2);
        ASSERT_NE(std::find(legal.begin(), legal.end(), m), legal.end())
            << "step " << i + 1 << " " << r->steps[i];
        // Read before make(): afterwards the target square holds the mover and the capture could
        // not be seen.
        captured = captured || !model.at(m.state_new).IsEmpty();
        model.make(m);
    }
    EXPECT_TRUE(captured) << "the record shows a capture";
}

TEST_F(EditorTest, TheReplayStepsToTheEndAndBackToTheOpening) {
    open("editor_steps");
    PanelEditor_steps* r = replay();
    const auto opening = kinds(r->model().grid());
    expectReplayMatchesModel();
    int n = static_cast<int>(r->steps.size());
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(d->tap("editor_steps/content/buttons/step"));
        // Time is advanced so the moving piece can arrive before the next tap.
        d->advance(1.0);
        ASSERT_EQ(r->currentStep, i + 1);
        // The last move is marked on its two squares, in the mover's colour.
        EXPECT_EQ(d->find("editor_steps/content/board/hint/steps_red")->childCount() +
                      d->find("editor_steps/content/board/hint/steps_black")->childCount(),
                  2u);
    }
    expectReplayMatchesModel();
    EXPECT_EQ(d->find("editor_steps/content/info")
                  ->text()
                  ->value.rfind(std::to_string(n) + " / " + std::to_string(n), 0),
              0u);
    // Past the last step nothing changes.
    const auto end = kinds(r->model().grid());
    ASSERT_TRUE(d->tap("editor_steps/content/buttons/step"));
    d->advance(1.0);
    EXPECT_EQ(r->currentStep, n);
    EXPECT_EQ(kinds(r->model().grid()), end);
    expectReplayMatchesModel();
    for (int i = n; i > 0; --i) {
        ASSERT_TRUE(d->tap("editor_steps/content/buttons/back"));
        d->advance(0.5);
        ASSERT_EQ(r->currentStep, i - 1);
    }
    expectReplayMatchesModel();
    EXPECT_EQ(kinds(r->model().grid()), opening);
    // Back to 32, so the pieces taken along the way are visible again.
    EXPECT_EQ(pieceNodes(), 32);
    EXPECT_EQ(d->find("editor_steps/content/board/hint/steps_red")->childCount(), 0u);
    // Before the first step, back does nothing.
    ASSERT_TRUE(d->tap("editor_steps/content/buttons/back"));
    EXPECT_EQ(r->currentStep, 0);
}

TEST_F(EditorTest, AReplayedCaptureHidesTheTakenPieceAndLeavesABlank) {
    open("editor_steps", {{"steps.txt", replayedSteps()}});
    PanelEditor_steps* r = replay();
    ASSERT_EQ(r->steps.size(), 4u);
    // No time is advanced between the three taps, so a step has to work while the piece before it
    // may still be travelling; the single advance afterwards settles them.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(d->tap("editor_steps/content/buttons/step"));
    d->advance(1.0);
    // Red's cannon took the centre soldier on (4, 3).
    Chess* taken_by = r->chessAt(4, 3);
    ASSERT_TRUE(taken_by);
    EXPECT_EQ(taken_by->name(), ChessName::PAO);
    EXPECT_EQ(taken_by->color(), Player::RED);
    EXPECT_TRUE(r->chessAt(4, 7)->isBlank());
    EXPECT_EQ(pieceNodes(), 31);
    expectReplayMatchesModel();
    // Black's horse takes the cannon back.
    ASSERT_TRUE(d->tap("editor_steps/content/buttons/step"));
    d->advance(1.0);
    EXPECT_EQ(r->chessAt(4, 3)->name(), ChessName::MA);
    EXPECT_TRUE(r->chessAt(6, 2)->isBlank());
    EXPECT_EQ(pieceNodes(), 30);
    expectReplayMatchesModel();
    // Taking both captures back brings both pieces back where they stood.
    ASSERT_TRUE(d->tap("editor_steps/content/buttons/back"));
    ASSERT_TRUE(d->tap("editor_steps/content/buttons/back"));
    d->advance(1.0);
    EXPECT_EQ(pieceNodes(), 32);
    EXPECT_EQ(r->chessAt(4, 3)->name(), ChessName::BING);
    // Two steps back leave the first step standing, so the cannon returns to (4, 7) and not to its
    // opening square (1, 7).
    EXPECT_EQ(r->chessAt(4, 7)->name(), ChessName::PAO);
    expectReplayMatchesModel();
}

TEST_F(EditorTest, AMalformedStepIsToastedAndChangesNothing) {
    struct Case {
        const char* step;
        const char* says;
    };
    // The first five cases fail on the text itself; files run from 0 to 8, which puts 9,7 outside.
    // The last one is well formed and fails on the board, since no piece stands on (4, 4) in the
    // opening.
    for (auto c : std::vector<Case>{{"r,1,7,4", "4 fields, not 5"},
                                    {"r,1,7,4,7,0", "6 fields, not 5"},
                                    {"r,1,7,4,x", "to-y \"x\" is not a digit"},
                                    {"r,9,7,4,7", "from square 9,7 is off the board"},
                                    {"q,1,7,4,7", "colour \"q\""},
                                    {"r,4,4,4,5", "no piece on 4,4"}}) {
        // A good step follows the bad one: currentStep staying at 0 shows that the bad step is
        // neither applied nor skipped.
        open("editor_steps", {{"steps.txt", std::string(c.step) + "|r,1,7,4,7"}});
        PanelEditor_steps* r = replay();
        const auto before = kinds(r->model().grid());
        ASSERT_TRUE(d->tap("editor_steps/content/buttons/step"));
        d->advance(1.0);
        EXPECT_EQ(toastText().rfind("第1步有误", 0), 0u) << toastText();
        EXPECT_NE(toastText().find(c.says), std::string::npos) << toastText();
        EXPECT_EQ(r->currentStep, 0) << c.step;
        EXPECT_EQ(kinds(r->model().grid()), before) << c.step;
        EXPECT_EQ(d->find("editor_steps/content/board/hint/steps_red")->childCount(), 0u);
        expectReplayMatchesModel();
    }
}

}  // namespace
}  // namespace xqtest
