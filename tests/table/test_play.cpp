/*
 * Plays whole moves at the table by tapping board squares and running frames, then checks what the
 * player sees and hears against what the game model recorded. Each test opens a numbered position,
 * or a match with 0, and reads the game's state together with the logs that the fixture gathers:
 * sounds, overlays and search pauses. Waits are conditions on the model, because a move, its
 * overlays and the computer's reply spread over many frames. An empty pause log stands for a game
 * in which the computer never searched. The last test swaps the pause for one that blocks, to hold
 * a search open while frames go on.
 */
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "tests/table/table_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

using XQ::ChessName;
using XQ::Player;

using Play = TableTest;

TEST_F(Play, TapOnABlackPieceWithNothingSelectedIsAnError) {
    open(0);
    ASSERT_TRUE(d->tap(sq(0, 0)));
    EXPECT_EQ(audio().played, (std::vector<std::string>{"error"}));
    EXPECT_FALSE((game->current_chess() != nullptr));
    EXPECT_EQ(dots(), 0u);
    // The count of one sound below covers both taps: the black piece gave the error, the blank
    // added nothing.
    ASSERT_TRUE(d->tap(sq(4, 4)));  // a blank: ignored silently
    EXPECT_EQ(audio().played.size(), 1u);
}

TEST_F(Play, SelectingDeselectingAndMovingTheSelection) {
    open(0);
    ASSERT_TRUE(d->tap(sq(1, 7)));  // red cannon
    Chess* cannon = at(1, 7);
    EXPECT_EQ(game->current_chess(), cannon->node());
    EXPECT_EQ(cannon->node()->sprite()->name, "chess_hold_red");
    EXPECT_EQ(cannon->node()->layer(), "l1");
    // Rank 7 (6), down to (1, 8), up the file to rank 3 (4), and the jump onto the horse.
    EXPECT_EQ(dots(), 6u + 1u + 4u + 1u);
    ASSERT_TRUE(d->tap(sq(1, 7)));  // the same piece again
    EXPECT_FALSE((game->current_chess() != nullptr));
    EXPECT_EQ(cannon->node()->sprite()->name, "chess_bg_red");
    EXPECT_EQ(dots(), 0u);
    ASSERT_TRUE(d->tap(sq(1, 7)));
    ASSERT_TRUE(d->tap(sq(0, 9)));  // another red piece takes the selection
    EXPECT_EQ(game->current_chess(), at(0, 9)->node());
    EXPECT_EQ(cannon->node()->sprite()->name, "chess_bg_red");
    // From (0, 9) these are (0, 8) and (0, 7); its own soldier on (0, 6) and horse on (1, 9) block
    // the rest.
    EXPECT_EQ(dots(), 2u);  // the chariot may go up two squares
    // Four taps on red pieces, four sounds: cannon picked up, put down, picked up again, then the
    // chariot. Putting a piece down sounds the same as picking it up.
    EXPECT_EQ(count("select"), 4);
}

TEST_F(Play, AMoveThePieceMayNotMakeIsRefusedWithAShake) {
    open(0);
    d->tap(sq(0, 9));
    ASSERT_TRUE(d->tap(sq(1, 5)));  // a chariot does not go diagonally
    EXPECT_EQ(audio().played.back(), "error");
    // A refused move keeps the piece selected, so the player can tap another target without
    // picking it up again.
    EXPECT_EQ(game->current_chess(), at(0, 9)->node());
    EXPECT_TRUE(game->model().stepRecords().empty());
    EXPECT_EQ(d->engine().tweens().countFor(at(0, 9)->node()), 1u);  // the shake
}

TEST_F(Play, AMoveThatExposesRedsGeneralIsRefused) {
    open(105);  // red's general is in check from the chariot on its file
    ASSERT_TRUE(d->tap(sq(0, 9)));
    ASSERT_TRUE(d->tap(sq(2, 8)));  // a legal horse move that leaves the check on
    // Not the plain "error" of an impossible move: the horse may go there by its own rules, and
    // only the open general forbids it, so this refusal has its own sound and a toast.
    EXPECT_EQ(audio().played.back(), "danger");
    EXPECT_EQ(toastText(), "不能送将");
    EXPECT_TRUE(game->model().stepRecords().empty());
    EXPECT_EQ(game->current_chess(), at(0, 9)->node());
    EXPECT_FALSE(game->isPlaying());

    // The only legal move: the general steps aside; the computer answers.
    ASSERT_TRUE(d->tap(sq(3, 9)));
    ASSERT_TRUE(d->tap(sq(4, 9)));
    EXPECT_TRUE(game->isPlaying());
    // Two records are red's move and black's reply; playerToMove also holds the wait until the
    // table takes taps again.
    ASSERT_TRUE(
        playUntil([&] { return game->model().stepRecords().size() == 2 && playerToMove(); }));
    EXPECT_EQ(game->model().stepRecords()[1].activer.color, Player::BLACK);
}

TEST_F(Play, MateInOneShowsTheOverlaysInOrderThenTheWin) {
    open(101);
    move(0, 5, 0, 0);
    ASSERT_TRUE(playToEnd());
    EXPECT_EQ(overlays, (std::vector<std::string>{"双车错", "绝杀"}));
    EXPECT_EQ(game->resultText(), "红方胜");
    // The result text is set before the summary appears, so the view needs a wait of its own.
    ASSERT_TRUE(d->runUntil([&] { return d->find("game/content/players/bg")->activeSelf(); }, 2));
    // rfind with position 0 tests for a prefix; the time of play that follows differs on each run.
    EXPECT_EQ(
        d->find("game/content/players/bg/title")->text()->value.rfind("对弈共1步，红方胜\n弈于", 0),
        0u);
    EXPECT_EQ(count("effect3"), 1);  // ShuangJuCuo
    EXPECT_EQ(count("effect6"), 1);  // JueSha
    EXPECT_EQ(audio().played.back(), "win");
    EXPECT_TRUE(pauses.empty());  // the computer never searched
    // Frozen: taps do nothing.
    size_t sounds = audio().played.size();
    d->tap(sq(8, 1));
    EXPECT_EQ(audio().played.size(), sounds);
}

TEST_F(Play, MateInTwoAgainstTheComputer) {
    open(102);
    move(8, 3, 8, 1);
    EXPECT_TRUE(d->find("game/content/players/black/c")->activeSelf() ||
                game->isPlaying());  // black's indicator once the move has landed
    ASSERT_TRUE(
        playUntil([&] { return game->model().stepRecords().size() == 2 && playerToMove(); }));
    EXPECT_TRUE(d->find("game/content/players/red/c")->activeSelf());
    EXPECT_FALSE(d->find("game/content/players/black/c")->activeSelf());
    // One search for three moves: black's only reply needs it, and red's second move mates before
    // black's turn comes.
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(2000)}));
    EXPECT_NE(searchThread, mainThread);
    move(0, 2, 0, 0);
    ASSERT_TRUE(playToEnd());
    EXPECT_EQ(overlays, (std::vector<std::string>{"双车错", "绝杀"}));
    EXPECT_EQ(game->resultText(), "红方胜");
    EXPECT_EQ(game->model().stepRecords().size(), 3u);
}

TEST_F(Play, ACaptureShowsChiFirstAndFillsTheTray) {
    open(103);
    move(0, 5, 0, 2);
    ASSERT_TRUE(
        playUntil([&] { return game->model().stepRecords().size() == 2 && playerToMove(); }));
    EXPECT_EQ(overlays, (std::vector<std::string>{"吃"}));
    EXPECT_EQ(count("chi"), 1);
    EXPECT_EQ(count("chi2"), 1);
    const XQ::StepRecord& r = game->model().stepRecords()[0];
    EXPECT_EQ(r.passiver.color, Player::BLACK);
    // A captured piece has no square, which the record writes as (-1, -1); a quiet move leaves no
    // such mark.
    EXPECT_EQ(r.passiver.state_new.coordinate, (XQ::BoardCoord{-1, -1}));
    EXPECT_EQ(r.activer.state_new.coordinate, (XQ::BoardCoord{0, 2}));
    // Trays go by the colour of the piece taken, not of the taker, so red's capture lands in
    // black's.
    ASSERT_EQ(game->model().tray(Player::BLACK).size(), 1u);
    EXPECT_EQ(game->model().tray(Player::BLACK)[0].name, ChessName::MA);
    Node* tray = d->find("game/content/dead/black");
    ASSERT_EQ(tray->childCount(), 1u);
    EXPECT_EQ(tray->child(0)->getBehaviour<Chess>()->name(), ChessName::MA);
    EXPECT_FALSE(game->view().squareOf(tray->child(0))) << "off the board";
    // The capture left a fresh blank on the chariot's old square; the grid is whole.
    EXPECT_TRUE(at(0, 5)->isBlank());
    EXPECT_EQ(at(0, 2)->name(), ChessName::CHE);
    // The computer's plain reply records a blank passiver.
    EXPECT_EQ(game->model().stepRecords()[1].passiver.color, Player::NONE);
}

TEST_F(Play, TakingTheBlackGeneralEndsAtOnceWithoutOverlays) {
    open(104);
    move(4, 5, 4, 0);
    ASSERT_TRUE(playToEnd());
    EXPECT_TRUE(overlays.empty());
    // An ordinary capture plays both "chi" and "chi2"; one that takes the general plays only the
    // first and shows no overlay.
    EXPECT_EQ(count("chi2"), 0);
    EXPECT_EQ(count("chi"), 1);
    EXPECT_EQ(game->resultText(), "红方胜");
    EXPECT_TRUE(pauses.empty());
}

TEST_F(Play, DoubleCannonFinish) {
    open(106);
    move(1, 5, 4, 5);
    ASSERT_TRUE(playToEnd());
    EXPECT_EQ(overlays, (std::vector<std::string>{"双炮", "绝杀"}));
    EXPECT_EQ(count("effect2"), 1);
    EXPECT_EQ(game->resultText(), "红方胜");
}

TEST_F(Play, BlackTakesAnExposedGeneralAfterHalfASecondWithoutSearching) {
    open(107);
    game->onShowCanDead();
    ASSERT_TRUE(game->AIwinMove().has_value());
    EXPECT_EQ(*game->AIwinMove(), (XQ::BoardCoordMove{{4, 3}, {4, 9}}));
    Node* ring = at(4, 9)->node()->find("light");
    EXPECT_TRUE(ring->activeSelf());
    EXPECT_EQ(ring->sprite()->name, "chess_step_red");

    // No red move came before, so the phase is set by hand to what it would be during one, and the
    // computer's turn is started directly.
    game->model().setPhase(GameModel::Phase::Moving);
    game->getAIStep();
    // Checks on both sides of the half second: no record at 0.45 s, the capture made by 0.55 s.
    d->advance(0.45);
    EXPECT_TRUE(game->model().stepRecords().empty());
    d->advance(0.1);
    ASSERT_EQ(game->model().stepRecords().size(), 1u);
    EXPECT_EQ(game->model().stepRecords()[0].activer.color, Player::BLACK);
    ASSERT_TRUE(playToEnd());
    EXPECT_TRUE(pauses.empty());
    EXPECT_TRUE(overlays.empty());
    EXPECT_EQ(game->resultText(), "黑方胜");
    EXPECT_EQ(audio().played.back(), "lose");
}

// In xiangqi a side that cannot move has lost, even when it is not in check. The game therefore
// ends without a black move, and the record stays empty.
TEST_F(Play, ASearchWithoutAMoveIsARedWin) {
    open(109);  // black's bare general has no square left
    game->model().setPhase(GameModel::Phase::Moving);
    game->getAIStep();
    ASSERT_TRUE(playToEnd());
    EXPECT_EQ(game->resultText(), "红方胜");
    EXPECT_TRUE(game->model().stepRecords().empty());
}

TEST_F(Play, SearchLogsFourDiagnosticLines) {
    std::vector<std::string> lines;
    setLogSink([&](LogLevel, const std::string& s) { lines.push_back(s); });
    open(103);
    move(0, 5, 0, 2);
    ASSERT_TRUE(playUntil([&] { return game->model().stepRecords().size() == 2; }));
    std::vector<std::string> prefixes{"用时：", "棋子数：", "排除情况：", "结果数："};
    std::vector<std::string> seen;
    for (auto& l : lines)
        for (auto& p : prefixes)
            if (l.rfind(p, 0) == 0) seen.push_back(p);
    // Comparing the whole list checks the order too, and that each prefix came exactly once; other
    // log lines are skipped above.
    EXPECT_EQ(seen, prefixes);
    EXPECT_NE(lines.back().find("结果数：1"), std::string::npos) << lines.back();
}

// The frame loop keeps running while the search is held on its worker thread.
TEST_F(Play, TheComputerSearchesOnAWorkerWhileFramesRun) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> searching{false};
    auto letGo = [&] {
        {
            std::lock_guard<std::mutex> lock(m);
            release = true;
        }
        cv.notify_all();
    };
    // Lets the search go on every way out of the test. A failed ASSERT returns early, and the
    // worker would otherwise wait forever. It is declared after the mutex, the condition variable
    // and the flag, so it is destroyed before them.
    struct Guard {
        std::function<void()> f;
        ~Guard() { f(); }
    } guard{letGo};
    open(103);
    pause = [&](std::chrono::milliseconds) {
        // Waiting on cv gives the mutex up, so the test thread can still take it to see searching
        // or to set release. The thread id is stored before searching is set, so it is ready to
        // read once the test thread has seen the flag.
        std::unique_lock<std::mutex> lock(m);
        searchThread = std::this_thread::get_id();
        searching = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    };
    ASSERT_TRUE(d->tap(sq(0, 5)));
    ASSERT_TRUE(d->tap(sq(0, 2)));
    // The driver waits for worker jobs before each frame, so it runs only until the search has
    // been started; from then on the search holds its worker until it is let go.
    ASSERT_TRUE(playUntil([&] { return game->model().aiTurn() == GameModel::AiTurn::Searching; }));
    {
        // The model says Searching as soon as the search is started, which may be before the
        // worker reaches the pause.
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return searching.load(); });
    }
    Engine& e = d->engine();
    Node* indicator = d->find("game/content/players/black/c");
    float before = indicator->rotation();
    uint64_t frame = e.frameCount();
    // Steps the engine directly, since the driver would wait for the held worker job and never
    // return.
    for (int i = 0; i < 90; ++i) e.step();
    EXPECT_EQ(e.frameCount(), frame + 90);
    EXPECT_NE(indicator->rotation(), before);  // still spinning
    EXPECT_TRUE(indicator->activeSelf());
    EXPECT_TRUE(game->isPlaying());
    EXPECT_EQ(game->model().aiTurn(), GameModel::AiTurn::Searching);
    EXPECT_EQ(game->model().stepRecords().size(), 1u);
    EXPECT_NE(searchThread, mainThread);
    // Must come before playUntil, whose frames wait for the worker. release stays true, so any
    // later pause returns at once, as does the guard's second call.
    letGo();
    ASSERT_TRUE(
        playUntil([&] { return game->model().stepRecords().size() == 2 && playerToMove(); }));
}

}  // namespace
}  // namespace xqtest
