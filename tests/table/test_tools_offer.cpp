// The tools offer: what one video grants for the counts already stored, and the grant itself.
#include "account/constant_value.h"
#include "table/panel_tools.h"
#include "tests/table/table_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

// Every test starts on an open table because the stored counts are reached through its game.
class ToolsOffer : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        scriptVideos();
        open(103);
    }
    UserInfo& user() { return game->user(); }
    // Passes the difference to the wanted total, as the save call adds to what is there. The
    // rounds of a test share one user, so this also cancels what an earlier grant left in the
    // pool.
    void store(const std::string& t, int n, int pool) {
        user().SaveGameTool(t, n - user().GetGameTool(t, pool), pool);
    }
    // Agent and argument are set before the first frames run. The argument picks the pool that the
    // offer reads and grants to; the agent counts closings.
    PanelTools* openOffer(int pool) {
        auto* p = openPanel<PanelTools>(d->engine(), "PanelTools");
        p->SetAgent([this](PANEL_AGENT e) { closed += e == PANEL_AGENT::DESTROY; });
        p->SetArgument({{"CanJuNum", pool}});
        d->frames(3);
        return p;
    }
    // A missing node or text gives "?", so the comparison fails with a readable value instead of
    // dereferencing null.
    std::string text(const std::string& path) {
        Node* n = d->find(path);
        return n && n->text() ? n->text()->value : "?";
    }

    int closed = 0;
};

TEST_F(ToolsOffer, OffersWhatThePoolHasRoomFor) {
    // A pool holds at most 9 of each tool, and a video adds up to 2 undos and 1 hint. With 8 undos
    // there is room for 1, with 9 for none. b1 shows the hint and b2 the undo, each hidden when
    // its grant is 0.
    struct Case {
        int undos, hints;
        int retry, hint;  // what the video grants
        bool b1, b2;      // shown
    };
    const Case cases[] = {
        {0, 0, 2, 1, true, true},  {7, 8, 2, 1, true, true},  {8, 3, 1, 1, true, true},
        {9, 3, 0, 1, true, false}, {3, 9, 2, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.undos) + " undos, " + std::to_string(c.hints) + " hints");
        store(ConstantValue::GAME_RETRY, c.undos, 1);
        store(ConstantValue::GAME_HINT, c.hints, 1);
        PanelTools* p = openOffer(1);
        EXPECT_EQ(p->retry, c.retry);
        EXPECT_EQ(p->hint, c.hint);
        EXPECT_EQ(d->find("PanelTools/Content/b1")->activeSelf(), c.b1);
        EXPECT_EQ(d->find("PanelTools/Content/b2")->activeSelf(), c.b2);
        EXPECT_EQ(d->find("PanelTools/pop/content/b1")->activeSelf(), c.b1);
        EXPECT_EQ(d->find("PanelTools/pop/content/b2")->activeSelf(), c.b2);
        if (c.b1) EXPECT_EQ(text("PanelTools/Content/b1/info"), "x1\n提示");
        if (c.b2)
            EXPECT_EQ(text("PanelTools/pop/content/b2/info"),
                      "x" + std::to_string(c.retry) + "\n悔棋");
        // An item left alone moves to the middle, x = 0, in both views.
        if (c.b1 != c.b2) {
            const char* alone = c.b1 ? "b1" : "b2";
            EXPECT_EQ(d->find(std::string("PanelTools/Content/") + alone)->position(),
                      (Vec3{0, 0.12f, 0}));
            EXPECT_EQ(d->find(std::string("PanelTools/pop/content/") + alone)->position(),
                      (Vec3{0, -0.51f, 0}));
        }
        // The grant goes to this pool only.
        ASSERT_TRUE(d->tap("PanelTools/Content/buttonFree_video"));
        EXPECT_EQ(user().GetGameTool(ConstantValue::GAME_RETRY, 1), c.undos + c.retry);
        EXPECT_EQ(user().GetGameTool(ConstantValue::GAME_HINT, 1), c.hints + c.hint);
        EXPECT_EQ(user().GetGameTool(ConstantValue::GAME_RETRY, 0), 0);
        ASSERT_TRUE(d->tap("PanelTools/pop/close"));
        d->frames(2);
        EXPECT_FALSE(d->find("PanelTools"));
    }
    // One closing for each of the five cases.
    EXPECT_EQ(closed, 5);
}

// Only a video watched to the end grants, once; a second tap after the grant does nothing.
TEST_F(ToolsOffer, TheVideoGrantsOnce) {
    struct Case {
        const char* result;
        int undos;
        const char* toast;
    };
    // The order matters, as all three run on one panel: the failures must leave the offer usable,
    // and "SHOW" ends it. The nullptr leaves the toast unchecked.
    const Case cases[] = {
        {"FAILED", 0, "暂无视频广告，请稍后再试"},
        {"ABANDON", 0, "请完整观看视频广告"},
        {"SHOW", 2, nullptr},
    };
    PanelTools* p = openOffer(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        videoResult = c.result;
        ASSERT_TRUE(d->tap("PanelTools/Content/buttonFree_video"));
        EXPECT_EQ(user().GetGameTool(ConstantValue::GAME_RETRY, 0), c.undos);
        if (c.toast) EXPECT_EQ(toastText(), c.toast);
    }
    EXPECT_TRUE(p->isFree);
    EXPECT_TRUE(d->find("PanelTools/pop")->activeSelf());
    EXPECT_FALSE(d->find("PanelTools/Content")->activeSelf());
    // Called directly because the button's view is hidden after the grant. The video count stays
    // at 3, one for each case, and the stored counts stay at 2 and 1.
    p->onButtonFree(nullptr);
    EXPECT_EQ(videos, 3);
    EXPECT_EQ(user().GetGameTool(ConstantValue::GAME_RETRY, 0), 2);
    EXPECT_EQ(user().GetGameTool(ConstantValue::GAME_HINT, 0), 1);
    EXPECT_EQ(count("dou"), 1);
    p->onKeyCodeBack();  // the back key closes it as the close buttons do
    d->frames(2);
    EXPECT_FALSE(d->find("PanelTools"));
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace xqtest
