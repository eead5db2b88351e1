// The table against the real game server: an endgame won by taps raises the unlocked level;
// a match in room 2 charges its stake at the ready screen, and a resignation costs it, paid
// back as the results dialog shows.
#include <regex>
#include <thread>

#include "account/app_values.h"
#include "account/user_info.h"
#include "table/reply_search.h"
#include "tests/server/server_process.h"
#include "tests/table/table_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

using namespace std::chrono_literals;

class TableAgainstServer : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        beforeScene = [this](Engine& e) {
            Node* state = e.root()->addChild("AppState");
            state->setPersistent(true);
            UserInfo::Config c;
            c.serverUrl = "http://127.0.0.1:" + std::to_string(server_.port());
            c.timeoutSeconds = 5;
            user_ = state->addBehaviour<UserInfo>(c);
            AppContext::of(e).instance.setAccount(state);
            user_->values().OAID = "oaid-e2e-table";
            if (room > 0) {
                AppContext::of(e).exchange.Level = room;
                AppContext::of(e).exchange.Num = stake;
            }
        };
    }
    void TearDown() override {
        d.reset();
        TableTest::TearDown();
    }
    // Steps frames until pred holds, for answers that come over the network.
    bool pumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = 5000ms) {
        auto until = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > until) return false;
            d->frames(1);
            std::this_thread::yield();
        }
        return true;
    }
    bool registerPlayer() {
        std::optional<bool> got;
        user_->Init(d->engine().root()->addChild("registration"), [&](bool ok) { got = ok; });
        return pumpUntil([&] { return got.has_value(); }) && *got;
    }
    bool refresh() {
        std::optional<bool> got;
        user_->GetAllInfo(d->engine().root()->addChild("refresh"), [&](bool ok) { got = ok; });
        return pumpUntil([&] { return got.has_value(); }) && *got;
    }

    TempDir dir_;
    ServerProcess server_{dir_.file("server.sqlite")};
    UserInfo* user_ = nullptr;
    int room = 0, stake = 0;
};

TEST_F(TableAgainstServer, AnEndgameWonByTapsRaisesTheUnlockedLevel) {
    open(1);
    ASSERT_TRUE(registerPlayer());
    ASSERT_EQ(user_->entity.user.canju, 1);
    // Red plays the move of the endgame search, as deep as black's, each turn until the end.
    for (int turn = 0; turn < 20 && !game->isDone(); ++turn) {
        ReplyRequest q = MakeReplyRequest(game->model(), 5, [](std::chrono::milliseconds) {});
        std::swap(q.ai, q.man);
        XQ::MoveList moves = SearchReply(q).moves;
        ASSERT_FALSE(moves.empty());
        const XQ::BoardCoordMove* m = &moves.front();
        const size_t before = game->model().stepRecords().size();
        move(m->state_old.x, m->state_old.y, m->state_new.x, m->state_new.y);
        ASSERT_GT(game->model().stepRecords().size(), before) << m->ToString();
        ASSERT_TRUE(playUntil([&] { return playerToMove() || game->isDone(); }));
    }
    ASSERT_TRUE(game->isDone()) << game->model().stepRecords().size() << " half-moves, "
                                << game->isPlaying() << " " << game->resultText();
    EXPECT_EQ(game->resultText(), "红方胜");
    ASSERT_TRUE(pumpUntil([&] { return user_->entity.user.canju == 2; }));
    ASSERT_TRUE(d->runUntil([&] { return d->find("game/content/players/bg")->activeSelf(); }, 3));
    const std::string n = std::to_string(game->model().stepRecords().size());
    EXPECT_TRUE(
        std::regex_match(d->find("game/content/players/bg/title")->text()->value,
                         std::regex("对弈共" + n + "步，红方胜\n弈于[0-9/]{10} [0-9:]{8}")));
    user_->entity = UserInfo::Entity{};
    user_->entity.user.unionid = "oaid-e2e-table";
    ASSERT_TRUE(refresh());
    EXPECT_EQ(user_->entity.user.canju, 2) << "the server kept the level";
}

TEST_F(TableAgainstServer, AResignedMatchCostsTheStakeAndPaysWhatTheDialogShows) {
    room = 2;
    stake = 1000;
    waitForReady = false;
    open(0);
    EXPECT_EQ(user_->GetDou("dou1", false), -1000) << "charged at the ready screen";
    ASSERT_TRUE(registerPlayer());  // the pending stake travels with the registration
    const int start = user_->entity.user.dou1;
    EXPECT_EQ(user_->GetDou("dou1", false), 0);
    ASSERT_TRUE(d->runUntil([&] { return !d->find("PanelReady") && !d->find("redmove"); }, 10));
    EXPECT_TRUE(d->find("game/content/players/black")->activeSelf());
    // A second pending stake, as the ready screen of this match would leave it before start-up.
    user_->SaveDou(-1000, "dou1", false);
    game->onDefeat("红方认输");  // the resignation dialog's "sure"
    ASSERT_TRUE(d->runUntil([&] { return d->find("PanelDone") != nullptr; }, 2));
    d->frames(1);
    EXPECT_EQ(user_->GetDou("dou1", false), 0) << "the results dialog clears the pending stake";
    EXPECT_EQ(d->find("PanelDone/Content/bg/num")->text()->value, "-1000");
    ASSERT_TRUE(pumpUntil([&] { return user_->entity.user.dou1 == start - 1000; }))
        << "resigning costs the stake";
    ASSERT_TRUE(d->tap("PanelDone/Content/defeat/buttonClose"));
    ASSERT_TRUE(pumpUntil([&] { return d->find("PanelDone/pop")->activeSelf(); }));
    const int shown = std::stoi(d->find("PanelDone/pop/content/num")->text()->value);
    EXPECT_EQ(shown, 1000);
    EXPECT_EQ(user_->entity.user.dou1, start - 1000 + shown);
    ASSERT_TRUE(d->tap("PanelDone/pop/close"));
    ASSERT_TRUE(d->runUntil([&] { return d->find("game/content/players/bg")->activeSelf(); }, 3));
    user_->entity = UserInfo::Entity{};
    user_->entity.user.unionid = "oaid-e2e-table";
    ASSERT_TRUE(refresh());
    EXPECT_EQ(user_->entity.user.dou1, start - 1000 + shown) << "the server's balance";
}

}  // namespace
}  // namespace xqtest
