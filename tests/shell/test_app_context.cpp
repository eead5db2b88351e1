// One AppContext per engine: two apps in one process share nothing, a new app starts from the
// defaults, and the context outlives the tree it serves.
#include "shell/app_context.h"
#include "tests/shell/demo_panels.h"

namespace xqtest {
using namespace xq;
namespace {

TEST(AppContext, TwoAppsInOneProcessShareNothing) {
    Driver a(demoOptions()), b(demoOptions());
    AppContext& ca = AppContext::of(a.engine());
    AppContext& cb = AppContext::of(b.engine());
    ASSERT_NE(&ca, &cb);
    EXPECT_EQ(&AppContext::of(a.engine()), &ca);

    ca.exchange.CanJuNum = 12;
    ca.instance.App().effectSound = 0;
    ca.instance.App().platform = "ios";
    std::vector<std::string> sounds;
    ca.buttonSound = [&] { sounds.push_back("a"); };
    ASSERT_TRUE(a.tap("demo/Content/open"));  // a's dialog takes a's focus only
    EXPECT_TRUE(dialogPanel(a)->IsFocus());
    EXPECT_TRUE(screenPanel(b)->IsFocus());

    b.back();
    EXPECT_EQ(screenPanel(b)->backs, 1);
    EXPECT_NE(dialogPanel(a), nullptr);
    ASSERT_TRUE(b.tap("demo/Content/open"));
    dialogPanel(b)->closeWith(std::string("sure"));  // b has no button sound of a's
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(screenPanel(b)->payloads, (std::vector<std::string>{"sure"}));

    EXPECT_EQ(cb.exchange.CanJuNum, 0);
    EXPECT_EQ(cb.instance.App().effectSound, 1);
    EXPECT_EQ(cb.instance.App().platform, "android");
}

TEST(AppContext, ANewAppStartsFromTheDefaults) {
    {
        Driver first(demoOptions());
        AppContext& c = AppContext::of(first.engine());
        c.exchange.CanJuNum = 7;
        c.exchange.Level = 5;
        c.exchange.Num = 3000;
        c.instance.App().bgSound = 0;
        c.instance.App().effectSound = 0;
        c.buttonSound = [] {};
        first.tap("demo/Content/open");
    }
    Driver next(demoOptions());
    AppContext& c = AppContext::of(next.engine());
    Exchange fresh;
    EXPECT_EQ(c.exchange.CanJuNum, fresh.CanJuNum);
    EXPECT_EQ(c.exchange.Level, fresh.Level);
    EXPECT_EQ(c.exchange.Num, fresh.Num);
    EXPECT_EQ(c.instance.App().bgSound, 1);
    EXPECT_EQ(c.instance.App().effectSound, 1);
    EXPECT_FALSE(c.buttonSound);
    EXPECT_EQ(c.keys.CurrentReceiver().get(), next.find("demo"));
}

// Reads its context when the engine tears the tree down.
struct ReadsContextWhenDestroyed : Behaviour {
    int* seen = nullptr;
    void onDestroyed() override { *seen = AppContext::of(*engine()).exchange.Level; }
};

TEST(AppContext, OutlivesTheTree) {
    int seen = 0;
    {
        Driver d(demoOptions());
        AppContext::of(d.engine()).exchange.Level = 4;
        auto* b = d.engine().root()->addChild("reader")->addBehaviour<ReadsContextWhenDestroyed>();
        b->seen = &seen;
    }
    EXPECT_EQ(seen, 4);
}

}  // namespace
}  // namespace xqtest
