/*
 * Checks how a piece's node shows its state and how it travels, on a game table opened headless by
 * the fixture. The tests open the table with level 0, fetch pieces by square through at(), drive
 * them directly with Hold, HightLight and Travel, and read sprites, layers, scales and colours
 * back from the scene nodes. Animation moves on when a test steps the driver, so the moment of a
 * callback can be pinned between two advances.
 */
#include "tests/table/table_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

using XQ::ChessName;
using XQ::Player;

using ChessView = TableTest;

TEST_F(ChessView, InitHoldAndRing) {
    open(0);
    Chess* horse = at(1, 0);
    Node* n = horse->node();
    EXPECT_EQ(n->sprite()->name, "chess_bg_black");
    EXPECT_EQ(n->find("word")->sprite()->name, "chess_ma_black");

    horse->Hold(true);
    EXPECT_EQ(n->sprite()->name, "chess_hold_black");
    EXPECT_EQ(n->find("shadow")->sprite()->name, "shadwo2");
    EXPECT_FLOAT_EQ(n->find("word")->scale().x, 0.73f);
    EXPECT_EQ(n->find("word")->layer(), "l1");
    horse->Hold(false);
    EXPECT_EQ(n->sprite()->name, "chess_bg_black");
    EXPECT_EQ(n->find("shadow")->sprite()->name, "shadow");
    EXPECT_EQ(n->find("word")->position(), (Vec3{0, 0.006f, 0}));
    EXPECT_FLOAT_EQ(n->find("word")->scale().x, 0.68f);
    for (Node* p : {n, n->find("word"), n->find("shadow")}) EXPECT_EQ(p->layer(), "default");

    horse->HightLight(true, 2);
    EXPECT_TRUE(n->find("light")->activeSelf());
    EXPECT_EQ(n->find("light")->sprite()->name, "chess_step_red");
    horse->Hold(true);
    EXPECT_EQ(n->find("light")->layer(), "l1") << "the ring rises with the lifted piece";
    EXPECT_TRUE(n->find("light")->activeSelf());
    horse->Hold(false);
    EXPECT_EQ(n->find("light")->layer(), "default");
    horse->HightLight(false, 1);
    EXPECT_FALSE(n->find("light")->activeSelf());

    Chess* blank = at(4, 4);
    EXPECT_FLOAT_EQ(blank->node()->colour().a, 0.3f);
    EXPECT_LE(blank->node()->colour().r, 240 / 255.0f);
}

// The blanks' tints come from the context's random source: the same seed, the same board.
TEST_F(ChessView, BlankTintsFollowTheSeedOfTheContext) {
    // beforeScene runs inside the driver's setup, ahead of the scene, so the seed is in place
    // before the blanks draw their tints. Row 4 holds no piece in the opening, which makes its
    // squares blanks.
    auto tints = [&](uint32_t seed) {
        beforeScene = [seed](Engine& e) { AppContext::of(e).random.seed(seed); };
        open(0);
        std::vector<Colour> out;
        for (int x = 0; x < XQ::maxX; ++x) out.push_back(at(x, 4)->node()->colour());  // blanks
        return out;
    };
    std::vector<Colour> first = tints(7);
    EXPECT_EQ(tints(7), first);
    EXPECT_NE(tints(8), first);
}

TEST_F(ChessView, AnimatedPlacementTakesDistanceOverSpeedAndCallsBackOnce) {
    open(0);
    Chess* c = at(0, 9);
    int calls = 0;
    // 2 × 1.12 units at 15 units a second
    c->Travel(game->squarePosition({0, 7}), true, false, [&](Chess*) { ++calls; });
    EXPECT_EQ(c->node()->layer(), "l1");
    // The trip takes 2.24 / 15, about 0.149 s. This step stops at 0.119 s and the next reaches
    // 0.169 s, so the landing falls between them.
    d->advance(2 * 1.12 / 15 - 0.03);
    EXPECT_EQ(calls, 0);
    d->advance(0.05);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(c->node()->layer(), "default");
    d->advance(0.5);
    EXPECT_EQ(calls, 1);

    // An undo movement takes 0.3 s whatever the distance; an immediate one never calls back.
    c->Travel(game->squarePosition({0, 9}), true, true, [&](Chess*) { ++calls; });
    d->advance(0.28);
    EXPECT_EQ(calls, 1);
    d->advance(0.04);
    EXPECT_EQ(calls, 2);
    c->Travel(game->squarePosition({0, 9}), false, false, [&](Chess*) { ++calls; });
    d->advance(0.1);
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace xqtest
