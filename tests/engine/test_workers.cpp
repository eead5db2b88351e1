#include <gtest/gtest.h>

#include "engine/driver.h"
#include "tests/engine/engine_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

TEST(Workers, ResultIsAppliedOnTheMainThreadInTheNextFrame) {
    Driver d(xqtest::testOptions());
    Node* owner = d.engine().root()->addChild("owner");
    auto mainThread = std::this_thread::get_id();
    int result = 0;
    bool onMain = false;
    d.engine().workers().run<int>(
        owner, [] { return 6 * 7; },
        [&](int r) {
            result = r;
            onMain = std::this_thread::get_id() == mainThread;
        });
    EXPECT_EQ(result, 0);
    d.frames(1);
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(onMain);
}

TEST(Workers, ResultForADestroyedOwnerIsDropped) {
    Driver d(xqtest::testOptions());
    Node* owner = d.engine().root()->addChild("owner");
    bool called = false;
    d.engine().workers().run<int>(
        owner, [] { return 1; }, [&](int) { called = true; });
    owner->destroy();
    d.frames(2);
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace xqtest
