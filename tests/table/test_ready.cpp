// The ready screen of a match: the stake charged before anything shows, the back key ignored,
// the opponent found 2 or 3 ticks after the cards slid in, opponents ranked around the player,
// the bar growing from its left end, and the opponent's avatar flying to the black banner.
#include <set>

#include "account/user_info.h"
#include "tests/table/table_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

class Ready : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        waitForReady = false;
        beforeScene = [this](Engine& e) {
            Node* state = e.root()->addChild("AppState");
            state->setPersistent(true);
            user_ = state->addBehaviour<UserInfo>();
            user_->entity.user.win = wins;
            user_->entity.user.nickname = "棋手";
            AppContext::of(e).instance.setAccount(state);
            AppContext::of(e).exchange.Level = 2;
            AppContext::of(e).exchange.Num = 1000;
        };
        configureTable = [this](TableOptions& t) {
            if (seed) t.readySeed = seed;
        };
    }
    Node* ready(const std::string& path) { return d->find("PanelReady/Content/" + path); }
    bool slidIn() {
        return d->runUntil([&] { return ready("timeleft") && ready("timeleft")->activeSelf(); }, 2);
    }

    UserInfo* user_ = nullptr;
    int wins = 0;
    uint32_t seed = 0;
};

TEST_F(Ready, TheStakeIsChargedAtOnceAndTheBackKeyIsIgnored) {
    open(0);
    EXPECT_EQ(user_->GetDou("dou1", false), -1000) << "before the game begins";
    EXPECT_FALSE(d->find("game/content/players/black")->activeSelf());
    ASSERT_TRUE(slidIn());
    d->back();
    d->frames(2);
    EXPECT_NE(d->find("PanelReady"), nullptr);
    EXPECT_EQ(d->find("PanelBack"), nullptr) << "no resignation from the ready screen";
    EXPECT_EQ(d->find("PanelReady")->getBehaviour<PanelBase>()->IsFocus(), true);
}

// Found at the tick that reaches 2 or 3, then half a second: 2.5 or 3.5 s after the slide.
TEST_F(Ready, ClosesTwoAndAHalfOrThreeAndAHalfSecondsAfterTheCardsSlidIn) {
    std::set<int> tenths;
    for (uint32_t s = 1; s <= 6; ++s) {
        seed = s;
        open(0);
        ASSERT_TRUE(slidIn());
        const double t0 = d->engine().time();
        ASSERT_TRUE(d->runUntil([&] { return d->find("PanelReady") == nullptr; }, 5));
        tenths.insert(static_cast<int>((d->engine().time() - t0) * 10 + 0.5));
    }
    EXPECT_EQ(tenths, (std::set<int>{25, 35}));
}

TEST_F(Ready, OpponentsAreRankedWithinTwoOfThePlayer) {
    struct Case {
        int wins, lowest, highest;
    } cases[] = {{120, 2, 6}, {5, 1, 3}, {400, 5, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wins);
        wins = c.wins;
        open(0);
        ASSERT_TRUE(slidIn());
        std::set<std::string> ranks;
        std::string name, head, rank;
        // A new opponent every 0.2 s from the end of the slide until one is found.
        for (d->advance(0.21); d->find("PanelReady"); d->advance(0.2)) {
            name = ready("black/name")->text()->value;
            head = ready("black/icon")->sprite()->name;
            rank = ready("black/title")->sprite()->name;
            ranks.insert(rank);
        }
        EXPECT_GE(ranks.size(), 2u) << "the shuffle shows several";
        for (const std::string& r : ranks) {
            int n = std::stoi(r.substr(4));
            EXPECT_GE(n, c.lowest) << r;
            EXPECT_LE(n, c.highest) << r;
        }
        // The last one shown is the opponent: its avatar flies to the black banner.
        Node* black = d->find("game/content/players/black");
        ASSERT_TRUE(d->runUntil([&] { return black->activeSelf(); }, 1));
        EXPECT_EQ(black->sprite()->name, head);
        EXPECT_EQ(black->find("name")->text()->value, name);
        EXPECT_EQ(black->find("title")->sprite()->name, rank);
        ASSERT_TRUE(d->runUntil([&] { return toastText() == "我方执红子，我方先行"; }, 1));
        EXPECT_EQ(d->find("blackmove"), nullptr);
        EXPECT_EQ(d->find("redmove"), nullptr);
    }
}

// The bar keeps its left end where the track starts and reaches 568 px after 5 s.
TEST_F(Ready, TheBarGrowsFromItsLeftEnd) {
    seed = 1;
    open(0);
    ASSERT_TRUE(slidIn());
    Node* bar = ready("load/bar");
    Node* track = ready("load/bg");
    auto leftEnd = [&] {
        return bar->worldPosition().x - bar->sprite()->pivot.x * bar->size().x / 100;
    };
    const float trackLeft = track->worldPosition().x - track->size().x / 200;
    d->frames(1);
    const float start = leftEnd();
    EXPECT_NEAR(start, trackLeft, 0.1f);
    d->advance(1.2);
    EXPECT_NEAR(bar->size().x, 30 + 538 * 1.2f / 5, 538 / 5.0f / 60 * 2);
    EXPECT_FLOAT_EQ(leftEnd(), start);
}

}  // namespace
}  // namespace xqtest
