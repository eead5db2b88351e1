/*
 * Checks jobs handed to the engine's workers: where their results arrive, what happens when the
 * owner is gone, and how exceptions are reported. A job returns a value, and its callback is run
 * by a later engine frame, so each test starts a job, steps frames and then inspects captured
 * locals.
 */
#include <gtest/gtest.h>

#include "engine/driver.h"
#include "engine/log.h"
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
    // Even if the job has already finished, its result must not be applied before a frame runs.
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
    // Destroyed after the job is handed over but before any frame could deliver the result.
    owner->destroy();
    d.frames(2);
    EXPECT_FALSE(called);
}

TEST(Workers, AJobThatThrowsEndsAsAnErrorResult) {
    Driver d(xqtest::testOptions());
    Node* owner = d.engine().root()->addChild("owner");
    std::vector<std::string> logged;
    // The sink captures a local vector by reference, so it is reset before the assertions, one of
    // which can leave the test early.
    setLogSink([&](LogLevel, const std::string& line) { logged.push_back(line); });
    std::vector<std::string> got;
    auto done = [&](int r) { got.push_back("done " + std::to_string(r)); };
    auto failed = [&](const std::string& why) { got.push_back("failed " + why); };
    d.engine().workers().run<int>(
        owner, []() -> int { throw std::runtime_error("no board"); }, done, failed);
    d.frames(1);
    // An int is not a std::exception and carries no message, so the log line says "unknown
    // exception" after the owner's name.
    d.engine().workers().run<int>(
        owner, []() -> int { throw 7; }, done);  // no failed: logged
    d.frames(1);
    // An ordinary job after the two throwing ones shows that the workers still accept and finish
    // work.
    d.engine().workers().run<int>(
        owner, [] { return 5; }, done, failed);
    d.frames(1);
    setLogSink({});
    EXPECT_EQ(got, (std::vector<std::string>{"failed no board", "done 5"}));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("owner failed: unknown exception"), std::string::npos) << logged[0];
}

}  // namespace
}  // namespace xqtest
