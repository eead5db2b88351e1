#include "tests/table/table_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

using XQ::ChessName;
using XQ::Player;

class Feedback : public TableTest {
protected:
    std::vector<std::pair<XQ::BoardCoord, std::string>> rings() {
        std::vector<std::pair<XQ::BoardCoord, std::string>> r;
        for (int x = 0; x < XQ::maxX; ++x)
            for (int y = 0; y < XQ::maxY; ++y)
                if (Node* l = at(x, y)->node()->find("light"); l && l->activeSelf())
                    r.push_back({{x, y}, l->sprite()->name});
        return r;
    }
    // Puts the piece on (x, y) into its tray as a capture does, and lays the tray out.
    void capture(int x, int y) {
        Chess* c = at(x, y);
        c->node()->setParent(d->find("game/content/dead/" + XQ::LowerName(c->color())));
        game->refleshDead(c->color());
    }
};

TEST_F(Feedback, ThreatRingsGreenForRedsCapturesRedForBlacks) {
    open(0);
    EXPECT_TRUE(rings().empty());  // the scan runs after moves
    // The central cannon now threatens the middle soldier through its own; the cannons on
    // file 1 threaten each other's horses.
    move(7, 7, 4, 7);
    using R = std::vector<std::pair<XQ::BoardCoord, std::string>>;
    EXPECT_EQ(rings(), (R{{{1, 0}, "chess_step_green"},
                          {{1, 9}, "chess_step_red"},
                          {{4, 3}, "chess_step_green"}}));
    EXPECT_FALSE(game->AIwinMove().has_value());
    ASSERT_TRUE(playUntil([&] { return playerToMove(); }));
    // The cannon takes the horse over the black cannon and sits next to the chariot.
    move(1, 7, 1, 0);
    auto lit = rings();
    EXPECT_NE(std::find(lit.begin(), lit.end(),
                        std::pair<XQ::BoardCoord, std::string>{{1, 0}, "chess_step_red"}),
              lit.end());
}

// The check on red's general lights it red and names black's capture; the scan after red's
// escape clears both.
TEST_F(Feedback, AIwinMoveLastsOnlyWhileBlackCanTakeTheGeneral) {
    open(105);
    game->onShowCanDead();
    ASSERT_TRUE(game->AIwinMove().has_value());
    EXPECT_EQ(game->AIwinMove()->state_new, (XQ::BoardCoord{3, 9}));
    EXPECT_TRUE(at(3, 9)->node()->find("light")->activeSelf());
    EXPECT_EQ(at(3, 9)->node()->find("light")->sprite()->name, "chess_step_red");
    Chess* general = at(3, 9);
    move(3, 9, 4, 9);
    EXPECT_FALSE(game->AIwinMove().has_value());
    EXPECT_FALSE(general->node()->find("light")->activeSelf());
}

TEST_F(Feedback, StepMarkersMarkTheLastMoveOnly) {
    open(103);
    move(0, 5, 0, 2);
    Node* red = d->find("game/content/board/hint/steps_red");
    ASSERT_EQ(red->childCount(), 2u);
    EXPECT_FLOAT_EQ(red->child(0)->position().y, 5.04f - 1.12f * 5);
    EXPECT_FLOAT_EQ(red->child(1)->position().y, 5.04f - 1.12f * 2);
    ASSERT_TRUE(
        playUntil([&] { return game->model().stepRecords().size() == 2 && playerToMove(); }));
    EXPECT_EQ(red->childCount(), 0u);
    EXPECT_EQ(d->find("game/content/board/hint/steps_black")->childCount(), 2u);
}

TEST_F(Feedback, TrayStacksAKindWithABadgeAndClosesGaps) {
    open(0);
    capture(0, 3);  // black soldier
    capture(0, 0);  // black chariot
    capture(2, 3);  // second black soldier
    Node* tray = d->find("game/content/dead/black");
    Node* nums = d->find("game/content/dead/black_nums");
    ASSERT_EQ(tray->childCount(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        Node* c = tray->child(i);
        bool soldier = c->getBehaviour<Chess>()->name() == ChessName::BING;
        EXPECT_FLOAT_EQ(c->position().x, soldier ? 0.0f : 0.66f);  // the tray lies left: +x
        EXPECT_FLOAT_EQ(c->scale().x, 0.8f);
    }
    ASSERT_EQ(nums->childCount(), 1u);
    EXPECT_EQ(nums->child(0)->name(), "0");
    EXPECT_EQ(nums->child(0)->find("num")->text()->value, "2");

    // Red's tray sits at positive x and fills from right to left.
    ASSERT_GT(d->find("game/content/dead/red")->position().x, 0);
    capture(1, 7);  // red cannon
    capture(8, 9);  // red chariot
    Node* red = d->find("game/content/dead/red");
    for (size_t i = 0; i < 2; ++i) {
        Node* c = red->child(i);
        bool cannon = c->getBehaviour<Chess>()->name() == ChessName::PAO;
        EXPECT_FLOAT_EQ(c->position().x, cannon ? 0.0f : -0.66f);
    }
    EXPECT_EQ(d->find("game/content/dead/red_nums")->childCount(), 0u);

    game->clearDead(Player::BLACK);
    d->frames(1);
    EXPECT_EQ(tray->childCount(), 0u);
    EXPECT_EQ(nums->childCount(), 0u);
}

TEST_F(Feedback, UnknownEffectClosesAtOnceAndStillReports) {
    open(0);
    for (std::string name : {"", "nothing"}) {
        int destroyed = 0;
        openPanel<PanelAnimation>(d->engine(), "PanelAnimation")
            ->SetAgent([&](PANEL_AGENT e) { destroyed += e == PANEL_AGENT::DESTROY; })
            ->SetArgument({{"name", name}});
        d->frames(1);
        EXPECT_EQ(destroyed, 1) << name;
        EXPECT_EQ(d->find("PanelAnimation"), nullptr);
    }
    EXPECT_TRUE(audio().played.empty());
}

}  // namespace
}  // namespace xqtest
