// The leaderboard and the player card, through Driver: the twenty rows, the player's place in
// them, the own row, the card's texts and win rate.
#include "engine/scroll_area.h"
#include "menus/menu_player.h"
#include "menus/panel_info.h"
#include "menus/panel_toplist.h"
#include "tests/menus/menus_fixture.h"

namespace xqtest {
namespace {

// Fixture for the ordinary leaderboard tests. The panel's texts depend on the player's data, so
// player() has to run before open("toplist").
class Toplist : public MenusTest {
protected:
    // Rows are named by their place counted from 1, so row(1) is the top of the list and row(20)
    // the last.
    std::string row(int i) { return "toplist/scroll/content/" + std::to_string(i); }
    // The nickname and avatar 9 differ from what the checked computer rows show, so the player's
    // row can be told apart. The default of 12 wins is the number the title check passes to
    // GetPlayerRank.
    void player(int dou1, int win = 12) {
        me().dou1 = dou1;
        me().win = win;
        me().nickname = "棋手甲";
        me().headimgurl = "9";
    }
};

// A tie goes to the player: 8860000 beans equal the first row's 886万 and take place 1, while one
// bean less gives place 2. The player stands in for the computer row at that place and the others
// do not shift, so row i still shows GetPlayerName(i) and head i.
TEST_F(Toplist, ThePlayerTakesTheFirstRowTheirBeansReach) {
    struct Case {
        int dou1;
        int place;  // 21: not in the list
    };
    // The cases sit on the edges of the fortunes. 8300000 equals row 7's 830万, 7210000 equals the
    // last row's 721万, and 7209999 just misses the list.
    const Case cases[] = {{8860000, 1},  {8859999, 2},  {8300000, 7},
                          {7210000, 20}, {7209999, 21}, {0, 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dou1) + " beans");
        player(c.dou1);
        open("toplist");
        ASSERT_EQ(d->find("toplist/scroll/content")->childCount(), 20u);
        for (int i = 1; i <= 20; ++i) {
            SCOPED_TRACE("row " + std::to_string(i));
            EXPECT_EQ(sprite(row(i)), "toplist_bg2");
            // The number is set in every row, even in the first three, where it is hidden behind
            // the medal picture.
            EXPECT_EQ(text(row(i) + "/rank"), std::to_string(i));
            EXPECT_EQ(visible(row(i) + "/rankPic"), i <= 3);
            EXPECT_EQ(visible(row(i) + "/rank"), i > 3);
            if (i <= 3) {
                EXPECT_EQ(sprite(row(i) + "/rankPic"), "toplist_" + std::to_string(i));
            }
            if (i == c.place) {
                EXPECT_EQ(text(row(i) + "/name"), "棋手甲");
                EXPECT_EQ(text(row(i) + "/num"), Exchange::GetDouSimple(c.dou1));
                EXPECT_EQ(sprite(row(i) + "/title"), Exchange::GetPlayerRank(12));
                EXPECT_EQ(sprite(row(i) + "/icon"), "head9");
            } else {
                EXPECT_EQ(text(row(i) + "/name"), Exchange::GetPlayerName(i));
                EXPECT_EQ(sprite(row(i) + "/icon"), "head" + std::to_string(i));
            }
        }
        // The own row at the foot: the place, the player's data in the own colour.
        const std::string head = "toplist/foot/head";
        // Three forms of the own place: a picture for 1 to 3, a number for 4 to 20, and the text
        // 未上榜 when no row was reached.
        EXPECT_EQ(visible(head + "/rankPic"), c.place <= 3);
        if (c.place <= 3) {
            EXPECT_EQ(sprite(head + "/rankPic"), "toplist_" + std::to_string(c.place));
        } else if (c.place <= 20) {
            EXPECT_EQ(text(head + "/rank"), std::to_string(c.place));
        } else {
            EXPECT_EQ(text(head + "/rank"), "未上榜");
        }
        EXPECT_EQ(text(head + "/name"), "棋手甲");
        EXPECT_EQ(text(head + "/num"), Exchange::GetDouSimple(c.dou1));
        EXPECT_EQ(sprite(head + "/icon"), "head9");
        auto* panel = d->find("toplist")->getBehaviour<PanelToplist>();
        EXPECT_EQ(d->find(head + "/name")->text()->colour, panel->color);
        EXPECT_EQ(d->find(head + "/rank")->text()->colour, panel->color);
    }
}

// With 100 beans the player is far below the last row's 721万, so all twenty rows keep their
// computer players. The second pass reopens the scene after going back home and expects the same
// fortunes and titles, so neither may be drawn at random per visit.
TEST_F(Toplist, TheComputerRowsAreTheSameOnEveryVisit) {
    const char* fortunes[] = {"886万", "869万", "861万", "846万", "832万", "831万", "830万",
                              "828万", "812万", "803万", "801万", "790万", "789万", "776万",
                              "773万", "753万", "739万", "736万", "731万", "721万"};
    const int titles[] = {7, 5, 5, 5, 7, 7, 5, 5, 5, 7, 6, 4, 6, 7, 6, 6, 7, 5, 7, 7};
    player(100);
    for (int visit = 0; visit < 2; ++visit) {
        open("toplist");
        for (int i = 1; i <= 20; ++i) {
            EXPECT_EQ(text(row(i) + "/num"), fortunes[i - 1]) << "row " << i;
            EXPECT_EQ(sprite(row(i) + "/title"), "rank" + std::to_string(titles[i - 1]));
        }
        // Rows 1.7 apart below the own row's height.
        float y0 = d->find("toplist/foot/head")->position().y;
        // Row i lies 1.7 * i below the own row's height, so row 20 is 34 units under it.
        EXPECT_FLOAT_EQ(d->find(row(20))->position().y, y0 - 1.7f * 20);
        d->back();
        d->frames(2);
        EXPECT_EQ(scene(), "home");
    }
}

TEST_F(Toplist, TheListScrolls) {
    player(100);
    open("toplist");
    Node* content = d->find("toplist/scroll/content");
    // The bound of 5 leaves some slack under the 6 units dragged, and the two seconds let the list
    // come to rest before it is read.
    ASSERT_TRUE(d->drag("toplist/scroll", 0, 6));
    d->advance(2);
    EXPECT_GT(content->position().y, 5);
}

using PlayerCard = MenusTest;

// The rate is wins over all games, draws included: 5 wins, 2 draws and 3 losses give 5/10, so 50%,
// not 5/8. With no games at all it must read 0% instead of dividing by zero. 1 of 8 is 12.5% and
// shows as 13%.
TEST_F(PlayerCard, ShowsTheRecordAndTheWinRate) {
    struct Case {
        int win, draw, lose;
        const char* record;
    };
    const Case cases[] = {
        {5, 2, 3, "战绩：5胜/2平/3负      胜率：50%"},
        {2, 0, 1, "战绩：2胜/0平/1负      胜率：67%"},
        {0, 0, 0, "战绩：0胜/0平/0负      胜率：0%"},
        {1, 0, 7, "战绩：1胜/0平/7负      胜率：13%"},  // half a percent rounds up
        {0, 3, 0, "战绩：0胜/3平/0负      胜率：0%"},
        {40, 0, 0, "战绩：40胜/0平/0负      胜率：100%"},
    };
    // The card's bottom line joins these two with an underscore, so both are set before the first
    // card opens.
    AppValues& app = AppContext::of(d->engine()).instance.App();
    app.CHANNEL = "desktop";
    app.VERSION = "5.6.0";
    me().nickname = "棋手甲";
    me().id = "10086";
    me().headimgurl = "3";
    me().dou1 = 2500000;
    open("select");
    for (const Case& c : cases) {
        me().win = c.win;
        me().draw = c.draw;
        me().lose = c.lose;
        // Each case opens a new card after the record has changed, and the back key below closes
        // it, so no text is left from the case before.
        ASSERT_TRUE(openPanel<PanelInfo>(d->engine(), "PanelInfo"));
        d->frames(3);
        EXPECT_EQ(text("PanelInfo/Content/record"), c.record);
        EXPECT_EQ(sprite("PanelInfo/Content/title"), Exchange::GetPlayerRank(c.win));
        EXPECT_EQ(text("PanelInfo/Content/name"), "昵称：棋手甲");
        EXPECT_EQ(text("PanelInfo/Content/id"), "编号：10086");
        EXPECT_EQ(text("PanelInfo/Content/dou1/num"), "250万");
        EXPECT_EQ(sprite("PanelInfo/Content/icon"), "head3");
        EXPECT_EQ(text("PanelInfo/Content/info"), "desktop_5.6.0");
        d->back();
        d->frames(3);
        EXPECT_FALSE(d->find("PanelInfo")) << "the back key closes the card";
    }
    ASSERT_TRUE(openPanel<PanelInfo>(d->engine(), "PanelInfo"));
    d->frames(3);
    ASSERT_TRUE(d->tap("PanelInfo/Content/close"));
    d->frames(3);
    EXPECT_FALSE(d->find("PanelInfo"));
    EXPECT_EQ(scene(), "select") << "closing the card leaves the screen below as it was";
}

// A number picks a built-in head picture. An address becomes the sprite's name unchanged, with
// head1 as the fallback to draw meanwhile.
TEST(PlayerAvatar, APictureAddressIsDrawnWithTheFirstAvatarUntilItArrives) {
    EXPECT_EQ(AvatarSprite("12").name, "head12");
    EXPECT_EQ(AvatarSprite("").name, "head1");
    Sprite remote = AvatarSprite("https://example.org/a.png");
    EXPECT_EQ(remote.name, "https://example.org/a.png");
    EXPECT_EQ(remote.fallback, "head1");
}

}  // namespace
}  // namespace xqtest

namespace xqtest {
namespace {

// GoogleTest runs the constructor before SetUp, so the taller screen size is already in place when
// set-up begins.
class TallToplist : public MenusTest {
protected:
    TallToplist() {
        screen.width = 1080;
        screen.height = 2340;
    }
};

TEST_F(TallToplist, ATallerScreenShowsMoreOfTheList) {
    open("toplist");
    float only = UIadaptation::getOnly(d->engine().screen());
    auto* area = d->find("toplist/scroll")->getBehaviour<ScrollArea>();
    // The view is 12.6 long at a factor of 1 and gains 15 for each whole unit above that: a factor
    // of 1.2 would give 15.6. The background stretches by the same factor, so the two must change
    // together.
    EXPECT_NEAR(area->viewLength(), 12.6f + (only - 1) * 15, 1e-4);
    EXPECT_FLOAT_EQ(d->find("toplist/bg")->scale().y, only);
}

}  // namespace
}  // namespace xqtest
