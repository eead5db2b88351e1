/*
 * Checks how the account keeps and calls its listeners: list holds the persistent ones and
 * list_once those called a single time, both by operation name and owner node. Some tests fill and
 * deliver the lists directly. Others go through GetOffLineTime, which registers a callback and
 * delivers before it returns, so a registration already counts as a call. Destroyed owners drop
 * out uncalled.
 */
#include <gtest/gtest.h>

#include "tests/account/account_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

using Listeners = AccountTest;

TEST_F(Listeners, ADestroyedOwnerIsDroppedUncalled) {
    Node* home = owner("home");
    Node* sign = owner("sign");
    std::vector<std::string> calls;
    user_->GetOffLineTime(
        home, [&](bool) { calls.push_back("home"); }, false);
    user_->GetOffLineTime(
        sign, [&](bool) { calls.push_back("sign"); }, false);
    EXPECT_EQ(user_->list.owners("GetOffLineTime"), 2u);
    // Registering has already called the listeners, so the log is emptied to leave only what the
    // foreground event brings.
    calls.clear();
    sign->destroy();
    user_->isInit = true;
    driver_.appEvent(AppEvent::Foreground);
    EXPECT_EQ(calls, (std::vector<std::string>{"home"}));
    EXPECT_EQ(user_->list.owners("GetOffLineTime"), 1u);
}

TEST_F(Listeners, GetOffLineTimeAnswersBeforeItReturns) {
    bool got = false;
    user_->GetOffLineTime(
        owner("offline"), [&](bool v) { got = v; }, true);
    // No frame is stepped in between, so the answer must have come within the call itself.
    EXPECT_TRUE(got);
    EXPECT_FALSE(user_->list_once.contains("GetOffLineTime"));
}

TEST_F(Listeners, OneOwnersOneShotCallbacksRunOnceInOrder) {
    Node* panel = owner("panel");
    std::vector<std::string> calls;
    user_->list_once.add("GetSignDay", panel, [&](bool v) { calls.push_back(v ? "a1" : "a0"); });
    user_->list_once.add("GetSignDay", panel, [&](bool v) { calls.push_back(v ? "b1" : "b0"); });
    EXPECT_EQ(user_->list_once.owners("GetSignDay"), 1u) << "chained under one owner";
    // The first delivery uses up the entry with both callbacks; the second, with false, finds
    // nothing, so no "a0" or "b0" appears.
    user_->list_once.deliverOnce("GetSignDay", true);
    user_->list_once.deliverOnce("GetSignDay", false);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1"}));
    EXPECT_FALSE(user_->list_once.contains("GetSignDay"));
}

TEST_F(Listeners, PersistentListenersHearFirstInRegistrationOrder) {
    std::vector<std::string> calls;
    auto record = [&](std::string name) { return [&calls, name](bool) { calls.push_back(name); }; };
    // Registered before the others and still called last: the persistent list is delivered first.
    user_->list_once.add("GetOffLineTime", owner("once"), record("once"));
    user_->list.add("GetOffLineTime", owner("first"), record("first"));
    user_->GetOffLineTime(owner("second"), record("second"), false);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "once"}));
    calls.clear();
    user_->GetOffLineTime(owner("third"), record("third"), false);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(Listeners, CallbacksMayDestroyOwnersAndRegisterDuringDelivery) {
    Node* later = owner("later");
    std::vector<std::string> calls;
    user_->list.add("GetAllInfo", owner("closer"), [&](bool) {
        calls.push_back("closer");
        // later is next in the same delivery, so its callback must be skipped although it was
        // registered when the delivery began.
        later->destroy();
    });
    user_->list.add("GetAllInfo", later, [&](bool) { calls.push_back("later"); });
    user_->list_once.add("GetAllInfo", owner("once"), [&](bool) {
        calls.push_back("once");
        // Registered while the one-shot entry is being delivered: goes with the entry.
        user_->list_once.add("GetAllInfo", owner("late"), [&](bool) { calls.push_back("late"); });
    });
    user_->list.deliver("GetAllInfo", true);
    user_->list_once.deliverOnce("GetAllInfo", true);
    user_->list_once.deliverOnce("GetAllInfo", true);
    EXPECT_EQ(calls, (std::vector<std::string>{"closer", "once"}));
    // Only closer is left, since later went with its node.
    EXPECT_EQ(user_->list.owners("GetAllInfo"), 1u);
}

TEST_F(Listeners, ABehaviourOwnsThroughItsNode) {
    struct Screen : Behaviour {};
    Node* node = owner("screen");
    auto* screen = node->addBehaviour<Screen>();
    int calls = 0;
    user_->GetOffLineTime(
        screen, [&](bool) { ++calls; }, false);
    user_->GetOffLineTime(
        node, [&](bool) { ++calls; }, false);
    EXPECT_EQ(user_->list.owners("GetOffLineTime"), 1u);
    // The first registration calls one callback, the second calls both: 1 + 2 = 3. Screen and node
    // count as one owner.
    EXPECT_EQ(calls, 1 + 2);
    node->destroy();
    user_->GetOffLineTime(
        static_cast<Node*>(nullptr), [&](bool) { ++calls; }, false);
    EXPECT_EQ(calls, 3) << "a dead or missing owner is never called";
    EXPECT_EQ(user_->list.owners("GetOffLineTime"), 0u);
}

}  // namespace
}  // namespace xqtest
