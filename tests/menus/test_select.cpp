// The room selection, the endgame categories and the level map, through Driver: entry rules,
// what the table is handed, the category lock, the unlocked nodes, the stored scroll positions.
#include "engine/scroll_area.h"
#include "menus/panel_select3.h"
#include "table/panel_tools.h"
#include "tests/menus/menus_fixture.h"

namespace xqtest {
namespace {

// Each case writes the player's record and the exchange values first, opens a screen, taps nodes
// by their path and then reads back the scene name, the panels that are up and the exchange
// values. The record has to be in place before the screen opens or the tap is made, since the
// entry rules and the unlocked nodes are judged against it. Tables of cases run inside one
// fixture, so values left by one row are overwritten with something the next row cannot pass by
// accident. The map cases also follow the scroll offset from the content node into the store and
// back, one key to a page.
class Rooms : public MenusTest {};

// The rows sit on both sides of each limit: 499 and 500 beans for g1, 2999 and 3000 for g4, 9 and
// 10 wins for g4, and 9 and 8 tools. With 2999 beans and 50 wins g4 still leads to the free beans,
// so wins do not make up for beans.
TEST_F(Rooms, EntryRulesDecideWhereARoomLeads) {
    enum class Goes { Free, Notice, Offer, Table };
    struct Case {
        const char* room;
        int dou1, win, tools;
        Goes goes;
        int level, stake;
    };
    const Case cases[] = {
        {"g1", 499, 0, 9, Goes::Free, 1, 500},     {"g1", 500, 0, 9, Goes::Table, 1, 500},
        {"g2", 999, 50, 9, Goes::Free, 2, 1000},   {"g3", 1500, 0, 9, Goes::Table, 3, 1500},
        {"g4", 2999, 50, 9, Goes::Free, 4, 3000},  {"g4", 3000, 9, 9, Goes::Notice, 4, 3000},
        {"g4", 3000, 10, 9, Goes::Table, 4, 3000}, {"g2", 5000, 0, 8, Goes::Offer, 2, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.room) + " with " + std::to_string(c.dou1) + " beans, " +
                     std::to_string(c.win) + " wins");
        // The rows share one fixture, so the log is emptied to keep one row's entries out of the
        // next.
        logs.clear();
        me().dou1 = c.dou1;
        me().win = c.win;
        tools(0, c.tools);
        // A leftover endgame number. The check for 0 below shows that tapping a room clears it,
        // whichever way the tap leads.
        ex().CanJuNum = 7;
        open("select");
        ASSERT_TRUE(d->tap(std::string("select/content/") + c.room));
        d->frames(2);
        // Level and stake are expected even when the table does not open: g1 with 499 beans still
        // leaves level 1 and stake 500.
        EXPECT_EQ(ex().Level, c.level);
        EXPECT_EQ(ex().Num, c.stake);
        EXPECT_EQ(ex().CanJuNum, 0);
        EXPECT_EQ(requested("PanelFree"), c.goes == Goes::Free);
        EXPECT_EQ(d->find("PanelWinNum") != nullptr, c.goes == Goes::Notice);
        EXPECT_EQ(d->find("PanelTools") != nullptr, c.goes == Goes::Offer);
        EXPECT_EQ(scene(), c.goes == Goes::Table ? "game" : "select");
        if (c.goes == Goes::Notice) {
            // The 9 in the text is this row's win count, so a second notice row with other wins
            // would need its own text.
            EXPECT_EQ(text("PanelWinNum/content/info"), "当前胜利9次，需达到10次，才可准入");
            // Closing the notice leads nowhere.
            ASSERT_TRUE(d->tap("PanelWinNum/content/sure"));
            d->frames(2);
            EXPECT_EQ(scene(), "select");
        }
        if (c.goes == Goes::Offer) {
            // The match pool is the one offered; the table opens when the offer closes.
            EXPECT_EQ(d->find("PanelTools")->getBehaviour<PanelTools>()->canju(), 0);
            ASSERT_TRUE(d->tap("PanelTools/Content/close"));
            d->frames(3);
            EXPECT_EQ(scene(), "game");
        }
    }
}

TEST_F(Rooms, TheBalanceIsShownAgainWhenTheFreeBeansClose) {
    // One bean short of what g1 asks, so the tap brings up the free beans instead of the table.
    me().dou1 = 499;
    open("select");
    ASSERT_TRUE(d->tap("select/content/g1"));
    d->frames(3);
    ASSERT_TRUE(d->find("PanelFree"));
    me().dou1 = 1499;  // what a grant would leave in the record
    d->back();
    // The balance is read only once the panel is gone, because closing it is what should refresh
    // the number.
    ASSERT_TRUE(d->runUntil([&] { return !d->find("PanelFree"); }, 2));
    EXPECT_EQ(text("select/content/dou1/num"), "1499");
}

TEST_F(Rooms, ShowsTheBalanceAndTheRoomsOwnStakesAndGoesHomeOnBack) {
    me().dou1 = 1234567;
    open("select");
    EXPECT_EQ(text("select/content/dou1/num"), "123万");
    EXPECT_EQ(text("select/content/g4/stake"), "底分 3000");
    // A room with a win limit names both conditions; g1, without one, names the beans alone.
    EXPECT_EQ(text("select/content/g4/need"), "准入 3000 金豆，胜利 10 次");
    EXPECT_EQ(text("select/content/g1/need"), "准入 500 金豆");
    d->back();
    d->frames(2);
    EXPECT_EQ(scene(), "home");
}

class Categories : public MenusTest {};

// A category holds 25 levels, so page p opens at level 25 * (p - 1) + 1: g2 is shut at 25 and
// opens at 26, g3 opens at 51.
TEST_F(Categories, ACategoryOpensFromItsFirstLevel) {
    struct Case {
        int canju;
        const char* button;
        bool opens;
        int page;
    };
    const Case cases[] = {
        {1, "g1", true, 1},   {25, "g2", false, 2}, {26, "g2", true, 2},
        {50, "g3", false, 3}, {51, "g3", true, 3},  {100, "g4", true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " at canju " + std::to_string(c.canju));
        me().canju = c.canju;
        // Cleared so that a page left by the previous row cannot satisfy the check. The page is
        // expected even for a locked category: g2 at 25 still leaves 2.
        ex().CanJuMap = 0;
        open("select2");
        ASSERT_TRUE(d->tap(std::string("select2/content/") + c.button));
        d->frames(2);
        EXPECT_EQ(ex().CanJuMap, c.page);
        EXPECT_EQ(scene(), c.opens ? "select3" : "select2");
        EXPECT_EQ(d->find("PanelLock") != nullptr, !c.opens);
    }
}

// The page is (canju - 1) / 25 + 1 in whole numbers: 25 gives 1, 26 gives 2, 75 gives 3 and 76
// gives 4. Titles are compared exactly, and the first three end in a full-width bracket while the
// fourth ends in a plain one.
TEST_F(Categories, ContinueOpensThePageOfTheProgressItNames) {
    struct Case {
        int canju;
        int page;
        const char* title;
    };
    const Case cases[] = {
        {1, 1, "(经典棋局）"},  {25, 1, "(经典棋局）"}, {26, 2, "(怡情雅趣）"},
        {50, 2, "(怡情雅趣）"}, {75, 3, "(攻伐杀着）"}, {76, 4, "(金戈铁马)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("canju " + std::to_string(c.canju));
        me().canju = c.canju;
        open("select2");
        EXPECT_EQ(text("select2/g0/num"), c.title);
        ASSERT_TRUE(d->tap("select2/g0"));
        d->frames(2);
        EXPECT_EQ(scene(), "select3");
        EXPECT_EQ(ex().CanJuMap, c.page);
    }
}

// Helpers for one page of the map, whose nodes are numbered 1 to 25 on every page, whatever levels
// they stand for.
class LevelMap : public MenusTest {
protected:
    std::string node(int k) { return "select3/content/" + std::to_string(k); }
    // Counts the nodes drawn with the unlocked sprite. It does not show that they are consecutive,
    // so the unlocking test also looks at the node just after the last one.
    int unlocked() {
        int n = 0;
        for (int k = 1; k <= 25; ++k) n += sprite(node(k)) == "sr";
        return n;
    }
    // The page goes into the exchange before the scene opens, the same value a category button
    // leaves there.
    void openPage(int page) {
        ex().CanJuMap = page;
        open("select3");
    }
    float contentY() { return d->find("select3/content")->position().y; }
    // World y is 0 at the middle of the screen. With a ratio of 1 the view is 19.2 high and a node
    // counts as on screen between -8.6 and 7.6, which leaves a margin of 1 at the bottom and 2 at
    // the top.
    bool onScreen(int k) {
        float view = 19.2f * UIadaptation::getOnly(d->engine().screen());
        float y = d->find(node(k))->worldPosition().y;
        return y > -view / 2 + 1 && y < view / 2 - 2;
    }
    // Gives 0 when no node is in view, which is not the number of a node.
    int firstOnScreen() {
        for (int k = 1; k <= 25; ++k)
            if (onScreen(k)) return k;
        return 0;
    }
    // Scrolls node k to the middle of the screen.
    void scrollTo(int k) {
        // The node's y is measured within the content, so moving the content by the opposite
        // amount brings the node to 0.
        area()->setOffset(-d->find(node(k))->position().y);
        d->frames(1);
    }
    ScrollArea* area() { return d->find("select3")->getBehaviour<ScrollArea>(); }
};

// The count is canju - 25 * (page - 1), held between 0 and 25: 26 gives 1 on page 2 and 25 on page
// 1, while 20 on page 3 would be -30 and gives 0.
TEST_F(LevelMap, UnlocksTheNodesUpToTheProgress) {
    struct Case {
        int canju, page, unlocked;
    };
    // A page ahead of the progress shows nothing unlocked, even one reached by a shortcut.
    const Case cases[] = {{26, 2, 1},   {26, 1, 25}, {50, 2, 25}, {50, 3, 0},
                          {100, 4, 25}, {1, 1, 1},   {20, 3, 0}};
    me().headimgurl = "7";
    for (const Case& c : cases) {
        SCOPED_TRACE("canju " + std::to_string(c.canju) + " page " + std::to_string(c.page));
        me().canju = c.canju;
        openPage(c.page);
        EXPECT_EQ(unlocked(), c.unlocked);
        // The last unlocked node carries the player's avatar, and its number sits lower to make
        // room. With nothing unlocked there is no such node.
        if (c.unlocked > 0) {
            EXPECT_TRUE(visible(node(c.unlocked) + "/icon"));
            EXPECT_EQ(sprite(node(c.unlocked) + "/icon"), "head7");
            EXPECT_EQ(d->find(node(c.unlocked) + "/num")->position(), (Vec3{0, -1.06f, 0}));
        }
        // A full page has no node 26 to look at. With nothing unlocked this looks at node 1.
        if (c.unlocked < 25) {
            EXPECT_FALSE(visible(node(c.unlocked + 1) + "/icon"));
            EXPECT_EQ(sprite(node(c.unlocked + 1)), "sl");
        }
        // The nodes carry their level numbers: page 3 node 4 is level 54.
        EXPECT_EQ(text(node(4) + "/num"), std::to_string(4 + 25 * (c.page - 1)));
    }
}

// The level is k + 25 * (page - 1), so node 4 of page 3 starts level 54. Pool 1 is the one that
// counts here, and as with the rooms 9 tools bring no offer while 8 do.
TEST_F(LevelMap, ALevelUpToTheProgressStartsAfterTheToolsOfferWhenAPoolIsShort) {
    struct Case {
        int canju, page, k, tools;
        bool locked, offer;
        int level;
    };
    const Case cases[] = {
        {26, 2, 1, 9, false, false, 26},   {26, 2, 2, 9, true, false, 0},
        {50, 2, 25, 9, false, false, 50},  {54, 3, 4, 3, false, true, 54},
        {100, 4, 25, 8, false, true, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("canju " + std::to_string(c.canju) + " node " + std::to_string(c.k));
        me().canju = c.canju;
        tools(1, c.tools);
        // Starting values that a locked node must leave alone: afterwards CanJuNum is still 0 and
        // Level still 1, where an opened level gives its own number and Level 5.
        ex().CanJuNum = 0;
        ex().Level = 1;
        openPage(c.page);
        // Only part of the map fits the screen, so the node is brought to the middle before it is
        // tapped.
        scrollTo(c.k);
        ASSERT_TRUE(d->tap(node(c.k)));
        d->frames(2);
        EXPECT_EQ(d->find("PanelLock") != nullptr, c.locked);
        EXPECT_EQ(d->find("PanelTools") != nullptr, c.offer);
        if (c.offer) {
            EXPECT_EQ(scene(), "select3") << "the offer comes first";
            ASSERT_TRUE(d->tap("PanelTools/Content/close"));
            d->frames(3);
        }
        EXPECT_EQ(scene(), c.locked ? "select3" : "game");
        EXPECT_EQ(ex().CanJuNum, c.level);
        EXPECT_EQ(ex().Level, c.locked ? 1 : 5);
    }
}

// The content moves between 0, the top of the map, and 92 - view, its lower end. With a view of
// 19.2 it starts at 72.8 and the background stands at 9.6 - 92 = -82.4.
TEST_F(LevelMap, ScrollsOverTheLengthOfTheMapAndStartsAtLevelOne) {
    me().canju = 1;
    openPage(1);
    const float view = 19.2f * UIadaptation::getOnly(d->engine().screen());
    EXPECT_FLOAT_EQ(area()->contentLength(), 92);
    EXPECT_FLOAT_EQ(area()->viewLength(), view);
    EXPECT_FLOAT_EQ(contentY(), 92 - view);
    EXPECT_FLOAT_EQ(d->find("select3/content/bg")->position().y, view * 0.5f - 92);
    // Level 1 is on screen at the start, level 25 is not.
    EXPECT_TRUE(onScreen(1));
    EXPECT_FALSE(onScreen(25));
    // A drag the whole way up stops at the top of the map.
    d->drag("select3", 0, -200);
    d->advance(2);
    EXPECT_FLOAT_EQ(contentY(), 0);
    EXPECT_TRUE(onScreen(25));
}

TEST_F(LevelMap, EachPageKeepsItsOwnScrollPosition) {
    // Progress 100 unlocks every node of the four pages, so whichever node is in view later can be
    // tapped to start a level.
    me().canju = 100;
    openPage(2);
    const float start = contentY();
    d->drag("select3", 0, -10);
    // Time for the map to come to rest, so that the position read next is the one it is left at.
    d->advance(3);
    const float left2 = contentY();
    EXPECT_LT(left2, start - 5);
    d->back();
    d->frames(2);
    EXPECT_EQ(scene(), "select2");
    // The default of -1 makes a missing key fail, as the map's offsets start at 0.
    EXPECT_FLOAT_EQ(d->engine().store().getFloat("map2", -1), left2);
    // Page 3 has never been scrolled: it starts at level 1.
    openPage(3);
    EXPECT_FLOAT_EQ(contentY(), start);
    // A longer drag than on page 2, so the two pages stop at different places and a mixed-up key
    // would show.
    d->drag("select3", 0, -25);
    d->advance(3);
    const float left3 = contentY();
    // Leaving by a level keeps the position too.
    tools(1, 9);
    // Which nodes are in view depends on where the drag ended, so the node is looked up and not
    // fixed.
    ASSERT_TRUE(d->tap(node(firstOnScreen())));
    d->frames(2);
    ASSERT_EQ(scene(), "game");
    openPage(2);
    EXPECT_FLOAT_EQ(contentY(), left2);
    openPage(3);
    EXPECT_FLOAT_EQ(contentY(), left3);
    EXPECT_FLOAT_EQ(d->engine().store().getFloat("map3", -1), left3);
}

TEST_F(LevelMap, ADragOverTheMapScrollsAndOpensNothing) {
    me().canju = 100;
    tools(1, 9);
    openPage(1);
    const float before = contentY();
    // Starting on a node, unlocked or locked, the finger moves the map and taps nothing.
    for (int k : {1, 2}) {
        ASSERT_TRUE(d->drag(node(k), 0, -3));
        d->advance(2);
        EXPECT_EQ(scene(), "select3");
        EXPECT_FALSE(d->find("PanelLock"));
        EXPECT_FALSE(d->find("PanelTools"));
    }
    EXPECT_LT(contentY(), before - 3);
}

// The position is stored even if the map was never moved. The plain 19.2 holds because the
// fixture's default screen has a ratio of 1.
TEST_F(LevelMap, BackGoesToTheCategories) {
    me().canju = 1;
    openPage(1);
    ASSERT_TRUE(d->tap("select3/buttonBack"));
    d->frames(2);
    EXPECT_EQ(scene(), "select2");
    EXPECT_FLOAT_EQ(d->engine().store().getFloat("map1", -1), 92 - 19.2f);
}

}  // namespace
}  // namespace xqtest

namespace xqtest {
namespace {

// A phone taller than 16:9 with a notch: 100 pixels at the top outside the safe area.
class TallPhone : public MenusTest {
protected:
    // googletest constructs the fixture before SetUp and the test body run, so the screen size is
    // settled ahead of both.
    TallPhone() {
        screen.width = 1080;
        screen.height = 2340;
        screen.safeArea = {0, 0, 1080, 2240};
    }
    float only() { return UIadaptation::getOnly(d->engine().screen()); }
};

TEST_F(TallPhone, TheScreensStretchTheirBackgroundAndKeepOutOfTheNotch) {
    for (const char* s : {"select", "select2"}) {
        SCOPED_TRACE(s);
        open(s);
        EXPECT_FLOAT_EQ(d->find(std::string(s) + "/bg")->scale().y, only());
        // The back button and the content move down by the inset, in design pixels.
        const int inset = static_cast<int>(100 * 1920 / 2340.0f);
        EXPECT_FLOAT_EQ(d->find(std::string(s) + "/buttonBack")->anchor()->offset.y, -100 - inset);
        EXPECT_FLOAT_EQ(d->find(std::string(s) + "/content")->anchor()->offset.y, -100 - inset);
    }
}

TEST_F(TallPhone, TheMapShowsMoreOfItselfAndStillEndsAtLevelOne) {
    me().canju = 1;
    ex().CanJuMap = 1;
    open("select3");
    auto* area = d->find("select3")->getBehaviour<ScrollArea>();
    const float view = 19.2f * only();
    EXPECT_FLOAT_EQ(area->viewLength(), view);
    // The map stays 92 long, so whatever the taller view gains is taken from the scroll range.
    EXPECT_FLOAT_EQ(area->range(), 92 - view);
    EXPECT_FLOAT_EQ(d->find("select3/content")->position().y, 92 - view);
    EXPECT_FLOAT_EQ(d->find("select3/content/bg")->position().y, view * 0.5f - 92);
}

}  // namespace
}  // namespace xqtest
