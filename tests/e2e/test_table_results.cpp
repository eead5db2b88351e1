// The table against the real game server: an endgame won by taps raises the unlocked level;
// a match in room 2 charges its stake at the ready screen, and a resignation costs it, paid
// back as the results dialog shows.
#include <map>
#include <regex>
#include <thread>

#include "account/app_values.h"
#include "account/user_info.h"
#include "rules/steps.h"
#include "table/game_record.h"
#include "table/reply_search.h"
#include "tests/server/played_games.h"
#include "tests/server/server_process.h"
#include "tests/table/table_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

using namespace std::chrono_literals;

// Joins the table fixture to a real server process: a hook run before the scene gives the engine
// an account that talks to server_, and the tests then play on the table and watch the account's
// values change. A test sets room and stake before open(), registers the player, and only then
// relies on balances or levels. Whatever depends on a server answer is awaited with pumpUntil, and
// final values are read again from the server with refresh().
class TableAgainstServer : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        // The hook captures this and reads room and stake when it runs, not here, so a test can
        // still set them between SetUp and open().
        beforeScene = [this](Engine& e) {
            Node* state = e.root()->addChild("AppState");
            // Persistent, so that the account and its registration survive the loadScene("game")
            // with which the match tests leave their first table.
            state->setPersistent(true);
            UserInfo::Config c;
            c.serverUrl = "http://127.0.0.1:" + std::to_string(server_.port());
            c.timeoutSeconds = 5;
            user_ = state->addBehaviour<UserInfo>(c);
            AppContext::of(e).instance.setAccount(state);
            // A fixed device id gives a known player: the tests later put this same string into
            // unionid to ask for the record again.
            user_->values().OAID = "oaid-e2e-table";
            // Room 0 means the test plays an endgame, and the exchange values stay as they are.
            if (room > 0) {
                AppContext::of(e).exchange.Level = room;
                AppContext::of(e).exchange.Num = stake;
            }
        };
    }
    void TearDown() override {
        // The driver goes first, while the server is still running: server_ is a member and ends
        // only after TearDown, with the fixture.
        d.reset();
        TableTest::TearDown();
    }
    // Steps frames until pred holds, for answers that come over the network.
    bool pumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = 5000ms) {
        // The limit is wall-clock time, not game time, because the server answers in real time
        // however many frames are stepped. The condition is checked before the deadline, so one
        // that already holds returns true without stepping a frame.
        auto until = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > until) return false;
            d->frames(1);
            std::this_thread::yield();
        }
        return true;
    }
    bool registerPlayer() {
        // Empty means no answer yet, so a refusal ends the wait at once instead of running into
        // the limit. The caller gets false for both a refusal and a timeout.
        std::optional<bool> got;
        user_->Init(d->engine().root()->addChild("registration"), [&](bool ok) { got = ok; });
        return pumpUntil([&] { return got.has_value(); }) && *got;
    }
    // Loads the player's record from the server into user_->entity. It needs entity.user.unionid
    // to be set, which is why the tests that blank the entity put the id back first.
    bool refresh() {
        std::optional<bool> got;
        user_->GetAllInfo(d->engine().root()->addChild("refresh"), [&](bool ok) { got = ok; });
        return pumpUntil([&] { return got.has_value(); }) && *got;
    }

    // Declared before server_, whose database path comes from it; destruction runs in reverse, so
    // the process ends before its directory goes.
    TempDir dir_;
    ServerProcess server_{dir_.file("server.sqlite")};
    // Not owned: the behaviour belongs to the AppState node. It is null until the hook has run, so
    // open() has to come before any use.
    UserInfo* user_ = nullptr;
    int room = 0, stake = 0;
};

TEST_F(TableAgainstServer, AnEndgameWonByTapsRaisesTheUnlockedLevel) {
    open(1);
    ASSERT_TRUE(registerPlayer());
    // Pins the starting level, so that the 2 expected at the end can only come from this win.
    ASSERT_EQ(user_->entity.user.canju, 1);
    // Red plays the move of the endgame search, as deep as black's, each turn until the end.
    for (int turn = 0; turn < 20 && !game->isDone(); ++turn) {
        // The request is built for the computer's side, so ai and man are swapped to search for
        // red instead. The empty function takes the place of the pause, and the search does not
        // wait.
        ReplyRequest q = MakeReplyRequest(game->model(), 5, [](std::chrono::milliseconds) {});
        std::swap(q.ai, q.man);
        XQ::MoveList moves = SearchReply(q).moves;
        ASSERT_FALSE(moves.empty());
        const XQ::BoardCoordMove* m = &moves.front();
        // A tapped move that the table refuses adds no record. Comparing the count stops the test
        // at that move and names it, instead of searching the same position again until the turns
        // run out.
        const size_t before = game->model().stepRecords().size();
        move(m->state_old.x, m->state_old.y, m->state_new.x, m->state_new.y);
        ASSERT_GT(game->model().stepRecords().size(), before) << m->ToString();
        ASSERT_TRUE(playUntil([&] { return playerToMove() || game->isDone(); }));
    }
    ASSERT_TRUE(game->isDone()) << game->model().stepRecords().size() << " half-moves, "
                                << game->isPlaying() << " " << game->resultText();
    EXPECT_EQ(game->resultText(), "红方胜");
    // The win is reported over the network, so the new level arrives some frames after the table
    // has its result.
    ASSERT_TRUE(pumpUntil([&] { return user_->entity.user.canju == 2; }));
    ASSERT_TRUE(d->runUntil([&] { return d->find("game/content/players/bg")->activeSelf(); }, 3));
    const std::string n = std::to_string(game->model().stepRecords().size());
    // The step count is taken from the model because the length of the game is not fixed. The time
    // of play is matched by shape only: ten digits or slashes, a space, then eight digits or
    // colons.
    EXPECT_TRUE(
        std::regex_match(d->find("game/content/players/bg/title")->text()->value,
                         std::regex("对弈共" + n + "步，红方胜\n弈于[0-9/]{10} [0-9:]{8}")));
    // Blanks what the client remembers except the id, so the level checked below has to come from
    // the server.
    user_->entity = UserInfo::Entity{};
    user_->entity.user.unionid = "oaid-e2e-table";
    ASSERT_TRUE(refresh());
    EXPECT_EQ(user_->entity.user.canju, 2) << "the server kept the level";
}

// Wins of room 1 against the computer, one for each of its opening replies (which the table
// picks at random): red's first move, then the line that wins after that reply.
const std::map<std::string, std::string> ROOM1_LINES = {
    {"b,1,2,4,2", ROOM1_WIN},
    {"b,7,2,4,2",
     "r,1,7,4,7|b,7,2,4,2|r,4,7,4,3|b,3,0,4,1|r,0,9,0,7|b,0,0,0,1|r,7,7,7,1|b,0,1,0,2|r,0,7,1,7|"
     "b,1,2,1,9|r,1,7,1,0|b,1,9,0,9|r,1,0,2,0"},
    {"b,2,0,4,2",
     "r,1,7,4,7|b,2,0,4,2|r,4,7,4,3|b,3,0,4,1|r,4,3,4,5|b,7,0,6,2|r,4,5,6,5|b,4,2,6,4|r,6,5,6,3|"
     "b,6,0,4,2|r,0,9,0,8|b,0,0,0,1|r,0,8,3,8|b,0,1,1,1|r,2,6,2,5|b,8,0,8,1|r,6,6,6,5|b,6,4,8,2|"
     "r,3,8,1,8|b,7,2,7,9|r,8,9,7,9|b,8,1,5,1|r,7,7,4,7|b,2,3,2,4|r,4,7,4,2|b,4,0,3,0|r,2,5,2,4|"
     "b,1,1,3,1|r,0,6,0,5|b,1,2,1,9|r,1,8,1,0"},
    {"b,6,0,4,2",
     "r,1,7,4,7|b,6,0,4,2|r,4,7,4,3|b,3,0,4,1|r,7,7,7,5|b,7,0,6,2|r,4,3,3,3|b,8,0,6,0|r,7,5,6,5|"
     "b,4,2,6,4|r,7,9,6,7|b,0,0,0,1|r,8,9,7,9|b,7,2,8,2|r,6,5,6,3|b,6,2,4,3|r,7,9,7,2|b,0,1,3,1|"
     "r,7,2,1,2|b,6,4,4,2|r,1,2,1,0|b,2,3,2,4|r,1,0,2,0|b,4,1,3,0|r,0,9,0,8|b,2,4,2,5|r,2,0,2,5|"
     "b,3,0,4,1|r,6,6,6,5|b,6,0,7,0|r,0,8,3,8|b,7,0,7,6|r,4,6,4,5|b,7,6,5,6|r,4,5,4,4|b,4,3,6,2|"
     "r,1,9,2,7|b,0,3,0,4|r,2,7,4,6|b,0,4,0,5|r,4,6,5,4|b,6,2,7,0|r,3,3,4,3|b,3,1,3,8|r,6,3,6,0"},
    {"b,3,0,4,1",
     "r,1,7,4,7|b,3,0,4,1|r,7,7,6,7|b,0,0,0,1|r,4,7,4,3|b,4,0,3,0|r,0,9,0,7|b,0,1,3,1|r,6,7,3,7|"
     "b,3,1,3,7|r,0,7,3,7|b,4,1,3,2|r,3,7,3,2|b,3,0,4,0|r,3,2,1,2|b,7,2,7,6|r,1,2,1,0|b,7,6,4,6|"
     "r,1,0,2,0|b,4,0,4,1|r,2,0,5,0|b,2,3,2,4|r,5,0,6,0|b,2,4,2,5|r,1,9,2,7|b,2,5,2,6|r,2,7,4,6|"
     "b,6,3,6,4|r,6,0,3,0|b,6,4,6,5|r,6,6,6,5|b,8,0,8,1|r,3,0,7,0|b,8,1,5,1|r,8,9,8,7|b,5,1,5,6|"
     "r,4,6,3,4|b,2,6,3,6|r,7,0,4,0|b,4,1,4,0|r,3,4,4,2"},
    {"b,5,0,4,1",
     "r,1,7,4,7|b,5,0,4,1|r,7,7,6,7|b,0,0,0,1|r,4,7,4,3|b,4,0,5,0|r,0,9,0,7|b,0,1,3,1|r,0,7,5,7|"
     "b,4,1,5,2|r,5,7,5,2|b,3,1,5,1|r,5,2,3,2|b,2,3,2,4|r,3,2,3,0"},
};

// A match in room 1 won by taps, its computer pausing for real as in the game: the server
// replays the table's record and pays the win once.
TEST_F(TableAgainstServer, AMatchWonByTapsIsPaidOnce) {
    room = 1;
    stake = 500;
    pause = AI::Sleep;
    open(5);  // an endgame first: the player registers before the match begins
    ASSERT_TRUE(registerPlayer());
    const int start = user_->entity.user.dou1;
    // The exchange values must be in place before loadScene: CanJuNum 0 selects a match instead of
    // an endgame, and Level and Num give its room and stake.
    ex().CanJuNum = 0;
    ex().Level = 1;
    ex().Num = 500;
    d->engine().loadScene("game");
    ASSERT_TRUE(pumpUntil([&] { return d->find("PanelReady") != nullptr; }));
    ASSERT_TRUE(pumpUntil([&] { return user_->entity.user.dou1 == start - 500; }))
        << "the server charged the stake at the ready screen";
    // GetDou gives what the client still holds back, not the balance: it is 0 once the server has
    // made the charge.
    EXPECT_EQ(user_->GetDou("dou1", false), 0);
    ASSERT_TRUE(
        pumpUntil([&] { return d->find("game") && !d->find("PanelReady") && !d->find("redmove"); },
                  10'000ms));
    // loadScene built a new table, so the pointer left by open(5) must be replaced before game is
    // used again.
    game = d->find("game")->getBehaviour<PanelGame>();
    std::vector<std::string> line;
    for (int turn = 0; !game->isDone(); ++turn) {
        const size_t played = game->model().stepRecords().size();
        // Two records mean red's opening and black's reply have been played; record 1 is the
        // reply, and its text is the key of the winning line. The reply "b,7,2,4,2", for example,
        // selects the line whose step 2 is "r,4,7,4,3".
        if (played == 2) {
            std::string reply =
                XQ::WriteStep(XQ::Player::BLACK, MoveOf(game->model().stepRecords()[1]));
            ASSERT_TRUE(ROOM1_LINES.count(reply)) << reply;
            line = XQ::SplitSteps(ROOM1_LINES.at(reply));
        }
        // A line holds both sides' steps from the very first, so the number of records played is
        // also the index of red's next step. The first step comes before any line is chosen and is
        // the same in all of them. Should the game outlast its line, at() throws.
        std::string step = played == 0 ? "r,1,7,4,7" : line.at(played);
        XQ::Player colour;
        XQ::BoardCoordMove m;
        // ParseStep's result is true on failure; on success it has filled colour and m.
        ASSERT_FALSE(XQ::ParseStep(step, colour, m));
        move(m.state_old.x, m.state_old.y, m.state_new.x, m.state_new.y);
        ASSERT_TRUE(pumpUntil([&] { return playerToMove() || game->isDone(); }, 10'000ms));
    }
    EXPECT_EQ(game->resultText(), "红方胜");
    ASSERT_TRUE(pumpUntil([&] { return d->find("PanelDone") != nullptr; }));
    ASSERT_TRUE(pumpUntil([&] { return user_->entity.user.win == 1; })) << "the win was paid";
    // With the stake of 500 the balance goes from start to start - 500 at the ready screen, back
    // to start with the win, and to start + 500 once the dialog has been closed.
    EXPECT_EQ(user_->entity.user.dou1, start) << "the stake back";
    ASSERT_TRUE(d->tap("PanelDone/Content/win/buttonClose"));
    ASSERT_TRUE(pumpUntil([&] { return d->find("PanelDone/pop")->activeSelf(); }));
    EXPECT_EQ(user_->entity.user.dou1, start + 500);

    // The same record again: no match is waiting for it.
    std::optional<bool> again;
    user_->PostAction(
        d->engine().root()->addChild("again"), [&](bool ok) { again = ok; }, "match_win", "0", "1",
        true, ClaimRecord(game->model()));
    // Waits for an answer of either kind, so that the refusal checked next is a real reply and not
    // a timeout.
    ASSERT_TRUE(pumpUntil([&] { return again.has_value(); }));
    EXPECT_FALSE(*again);
    // Reloaded from the server, to show that the repeated claim left its record as it was and not
    // merely the client's copy.
    ASSERT_TRUE(refresh());
    EXPECT_EQ(user_->entity.user.win, 1);
    EXPECT_EQ(user_->entity.user.dou1, start + 500);
}

TEST_F(TableAgainstServer, AResignedMatchCostsTheStakeAndPaysWhatTheDialogShows) {
    room = 2;
    stake = 1000;
    waitForReady = false;
    open(5);  // an endgame first: the player registers before the match begins
    ASSERT_TRUE(registerPlayer());
    const int start = user_->entity.user.dou1;
    ex().CanJuNum = 0;
    ex().Level = 2;
    ex().Num = 1000;
    d->engine().loadScene("game");
    ASSERT_TRUE(pumpUntil([&] { return d->find("PanelReady") != nullptr; }));
    ASSERT_TRUE(pumpUntil([&] { return user_->entity.user.dou1 == start - 1000; }))
        << "the server charged the stake when the ready screen started";
    EXPECT_EQ(user_->GetDou("dou1", false), 0) << "and the client no longer holds it";
    ASSERT_TRUE(
        pumpUntil([&] { return d->find("game") && !d->find("PanelReady") && !d->find("redmove"); },
                  10'000ms));
    game = d->find("game")->getBehaviour<PanelGame>();
    EXPECT_TRUE(d->find("game/content/players/black")->activeSelf());
    game->onDefeat("红方认输");  // the resignation dialog's "sure"
    ASSERT_TRUE(d->runUntil([&] { return d->find("PanelDone") != nullptr; }, 2));
    d->frames(1);
    EXPECT_EQ(user_->GetDou("dou1", false), 0);
    EXPECT_EQ(d->find("PanelDone/Content/bg/num")->text()->value, "-1000");
    ASSERT_TRUE(pumpUntil([&] { return user_->entity.user.lose == 1; })) << "the loss reported";
    // The stake was already taken at the ready screen, so reporting the loss must not take it
    // again: the balance stays at start - 1000 and does not drop to start - 2000.
    EXPECT_EQ(user_->entity.user.dou1, start - 1000) << "resigning costs the stake";
    ASSERT_TRUE(d->tap("PanelDone/Content/defeat/buttonClose"));
    // The pop-up is waited for by its active state, not by its presence in the tree.
    ASSERT_TRUE(pumpUntil([&] { return d->find("PanelDone/pop")->activeSelf(); }));
    // The amount is read from the dialog's own text and then used in the balance checks, which
    // ties what the player sees to what is paid: start - 1000 + 1000 is start again.
    const int shown = std::stoi(d->find("PanelDone/pop/content/num")->text()->value);
    EXPECT_EQ(shown, 1000);
    EXPECT_EQ(user_->entity.user.dou1, start - 1000 + shown);
    ASSERT_TRUE(d->tap("PanelDone/pop/close"));
    ASSERT_TRUE(d->runUntil([&] { return d->find("game/content/players/bg")->activeSelf(); }, 3));
    // As in the endgame test, only the id is kept, so the balance compared below is the one the
    // server stored.
    user_->entity = UserInfo::Entity{};
    user_->entity.user.unionid = "oaid-e2e-table";
    ASSERT_TRUE(refresh());
    EXPECT_EQ(user_->entity.user.dou1, start - 1000 + shown) << "the server's balance";
}

}  // namespace
}  // namespace xqtest
