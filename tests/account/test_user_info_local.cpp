/*
 * Checks the user state kept in the local key-value store: tool counts, the canju counter, pending
 * amounts, offline time, identity flags and logoff. Tests typically seed keys directly, act
 * through user_ or an app event sent by driver_, then compare the stored value, the returned value
 * or both. Elapsed time is simulated by adding to now_, so expected seconds are exact. The
 * table-driven tests that use the store wipe it before each row, because the fixture is built once
 * per test and not once per row.
 */
#include <gtest/gtest.h>

#include "account/local_time.h"
#include "tests/account/account_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

using std::chrono::seconds;

using Local = AccountTest;

// The canju argument picks the pool: 1 and 12 use the key ending in 1, while 0 and -1 use the one
// ending in 0. The stored count is brought into range before the addition as well as after it.
// Stored -3 plus 1 gives 1, where limiting just the sum (-2) would give 0; 7 plus 5 is 12 and ends
// as 9.
TEST_F(Local, ToolCountsStayWithinZeroToNineInTheirPool) {
    struct Case {
        std::string tool;
        int stored, add, canju;
        std::string key;
        int expected;
    } cases[] = {
        {ConstantValue::GAME_HINT, 7, 5, 1, "GAME_HINT1", 9},
        {ConstantValue::GAME_HINT, 0, -1, 1, "GAME_HINT1", 0},
        {ConstantValue::GAME_RETRY, 3, 2, 0, "GAME_RETRY0", 5},
        {ConstantValue::GAME_RETRY, 3, 2, -1, "GAME_RETRY0", 5},
        {ConstantValue::GAME_RESTART, 15, 0, 12, "GAME_RESTART1", 9},
        {ConstantValue::GAME_RESTART, -3, 1, 12, "GAME_RESTART1", 1},
    };
    for (const Case& c : cases) {
        store().deleteAll();
        store().setInt(c.key, c.stored);
        user_->SaveGameTool(c.tool, c.add, c.canju);
        // The -99 default lies outside 0 to 9, so a key that was never written cannot pass for a
        // count of 0.
        EXPECT_EQ(store().getInt(c.key, -99), c.expected)
            << c.key << " " << c.stored << "+" << c.add;
    }
}

TEST_F(Local, ToolCountsReadOnePoolPerKindOfGame) {
    store().setInt("GAME_RETRY0", 4);
    store().setInt("GAME_RETRY1", 6);
    EXPECT_EQ(user_->GetGameTool(ConstantValue::GAME_RETRY, 0), 4);
    EXPECT_EQ(user_->GetGameTool(ConstantValue::GAME_RETRY, -1), 4);
    EXPECT_EQ(user_->GetGameTool(ConstantValue::GAME_RETRY, 12), 6);
    // Out-of-range values are written straight to the store to show that reading limits them too,
    // without relying on an earlier save.
    store().setInt("GAME_HINT1", 15);
    store().setInt("GAME_HINT0", -3);
    EXPECT_EQ(user_->GetGameTool(ConstantValue::GAME_HINT, 1), 9);
    EXPECT_EQ(user_->GetGameTool(ConstantValue::GAME_HINT, 0), 0);
}

// With nothing stored, the counter reads as 1, so saving 1 raises nothing and leaves the key
// absent. The written column tells that case apart from a real write that would read back the
// same.
TEST_F(Local, SaveCanjuOnlyEverRaisesTheCounter) {
    struct Case {
        std::optional<int> stored;
        int num;
        bool written;
        int expected;
    } cases[] = {{std::nullopt, 1, false, 1}, {5, 3, false, 5}, {2, 3, true, 3}};
    for (const Case& c : cases) {
        store().deleteAll();
        if (c.stored) store().setInt("canju", *c.stored);
        user_->SaveCanju(c.num);
        EXPECT_EQ(store().hasKey("canju"), c.stored.has_value() || c.written);
        EXPECT_EQ(user_->GetCanju(), c.expected);
    }
}

// The last argument of SaveDou chooses between adding (false) and replacing (true): 30 then 7 with
// true leaves "7", not "37". For GetDou, true resets the stored amount to "0" after reading it.
// Names other than dou1 and dou2, such as gold, serve as the store key themselves, and unreadable
// text counts as 0.
TEST_F(Local, PendingAmountAddsUpAndIsClearedWhenRead) {
    user_->SaveDou(-200, "dou1", false);
    user_->SaveDou(-200, "dou1", false);
    EXPECT_EQ(store().getString(ConstantValue::TEMP_DOU1), "-400");
    EXPECT_EQ(user_->GetDou("dou1", true), -400);
    EXPECT_EQ(store().getString(ConstantValue::TEMP_DOU1), "0");

    user_->SaveDou(30, "dou2", false);
    user_->SaveDou(7, "dou2", true);
    EXPECT_EQ(store().getString(ConstantValue::TEMP_DOU2), "7");
    user_->SaveDou(5, "gold", false);
    EXPECT_EQ(store().getString("gold"), "5");
    EXPECT_EQ(user_->GetDou("gold", false), 5);
    store().setString(ConstantValue::TEMP_DOU1, "x1");
    EXPECT_EQ(user_->GetDou("dou1", false), 0);
}

// The total is stored seconds plus time since the date, capped at 4000, and offlineSum is that
// total divided by 8, rounded down. For the cap row, 3990 + 100 = 4090 becomes 4000, giving 500. A
// future date adds nothing, so 100 stays and gives 12. An unusable date or seconds text resets the
// total to 0, even when the other value is good.
TEST_F(Local, OfflineTimeIsCountedFromTheLastDateAndCapped) {
    struct Case {
        const char* what;
        std::optional<std::string> date;  // absent: never written
        std::optional<std::string> stored;
        std::string expected;
        int sum;
    };
    // A negative argument yields a date ahead of now_, which the future-date row uses.
    auto ago = [this](int s) { return formatLocalDateTime(now_ - seconds(s)); };
    const Case cases[] = {
        {"first run", std::nullopt, std::nullopt, "0", 0},
        {"no time elapsed", ago(0), "7", "7", 0},
        {"cap", ago(100), "3990", "4000", 500},
        {"elapsed only", ago(1000), "0", "1000", 125},
        {"future date", ago(-500), "100", "100", 12},
        {"empty date", "", "1200", "0", 0},
        {"impossible date", "2023-02-30 10:00:00", "1200", "0", 0},
        {"unreadable seconds", ago(100), "12x", "0", 0},
        {"negative seconds", ago(0), "-50", "0", 0},
    };
    for (const Case& c : cases) {
        store().deleteAll();
        if (c.date) store().setString(ConstantValue::OFFLINE_DATE, *c.date);
        if (c.stored) store().setString(ConstantValue::OFFLINE_SECONDS, *c.stored);
        user_->setOffline(false);
        EXPECT_EQ(store().getString(ConstantValue::OFFLINE_SECONDS), c.expected) << c.what;
        EXPECT_EQ(user_->values().offlineSum, c.sum) << c.what;
    }
}

TEST_F(Local, ClearingOfflineTimeKeepsTheDate) {
    store().setString(ConstantValue::OFFLINE_DATE, "2023-11-14 10:00:00");
    store().setString(ConstantValue::OFFLINE_SECONDS, "800");
    // Starts nonzero so that the reset to 0 is visible.
    user_->values().offlineSum = 100;
    user_->setOffline(true);
    EXPECT_EQ(store().getString(ConstantValue::OFFLINE_SECONDS), "0");
    EXPECT_EQ(user_->values().offlineSum, 0);
    EXPECT_EQ(store().getString(ConstantValue::OFFLINE_DATE), "2023-11-14 10:00:00");
}

TEST_F(Local, BackgroundAndForegroundCountTheTimeAwayAndNotifyListeners) {
    int told = 0;
    user_->GetOffLineTime(
        owner("home"), [&](bool v) { told += v; }, false);
    // Drops whatever registering the listener may have reported, so the later checks count just
    // the app events.
    told = 0;
    driver_.appEvent(AppEvent::Background);
    EXPECT_EQ(store().getString(ConstantValue::OFFLINE_DATE), formatLocalDateTime(now_));
    now_ += seconds(80);
    driver_.appEvent(AppEvent::Foreground);
    EXPECT_EQ(store().getString(ConstantValue::OFFLINE_SECONDS), "80");
    EXPECT_EQ(user_->values().offlineSum, 10);
    EXPECT_EQ(told, 0) << "listeners hear of it only once the registration has started";

    user_->isInit = true;
    // Going to the background again moves the stored date forward to now_. The next return
    // therefore adds 40 to the 80 already stored, giving 120; counting from the first date would
    // add the earlier 80 seconds twice.
    driver_.appEvent(AppEvent::Background);
    now_ += seconds(40);
    driver_.appEvent(AppEvent::Foreground);
    EXPECT_EQ(store().getString(ConstantValue::OFFLINE_SECONDS), "120");
    EXPECT_EQ(told, 1);

    now_ += seconds(5);
    driver_.appEvent(AppEvent::Quit);
    EXPECT_EQ(store().getString(ConstantValue::OFFLINE_DATE), formatLocalDateTime(now_));
}

TEST_F(Local, AQuitFromCodeStoresTheOfflineTimeBeforeTheLoopEnds) {
    now_ += seconds(30);
    // This just records the request; the date is written when run() delivers the quit event.
    driver_.engine().quit();
    EXPECT_EQ(store().getString(ConstantValue::OFFLINE_DATE), "") << "delivered by the frame";
    driver_.engine().run();  // one frame: delivers the quit, then stops
    EXPECT_TRUE(driver_.engine().quitDelivered());
    EXPECT_EQ(store().getString(ConstantValue::OFFLINE_DATE), formatLocalDateTime(now_));
}

TEST_F(Local, FlagsAndIdentity) {
    EXPECT_EQ(user_->GetSex(), "none");
    user_->SetSex("male");
    EXPECT_EQ(store().getString(ConstantValue::USER_SEX), "male");
    EXPECT_TRUE(user_->GetFirstPlay());
    user_->SetFirstPlay();
    EXPECT_FALSE(user_->GetFirstPlay());
    EXPECT_EQ(user_->GetGameType(), 0);
    // A saved -1 must come back unchanged, distinct from the 0 returned when nothing is stored.
    user_->SaveGameType(-1);
    EXPECT_EQ(user_->GetGameType(), -1);

    // Login needs an account id in both the in-memory record and the store, so each side is tried
    // alone as well as together.
    EXPECT_FALSE(user_->IsLogin());
    user_->entity.user.unionid = "u1";
    EXPECT_FALSE(user_->IsLogin()) << "record has an account, the store does not";
    store().setString(ConstantValue::USER_UNIONID, "u1");
    EXPECT_TRUE(user_->IsLogin());
    user_->entity = UserInfo::Entity{};
    EXPECT_FALSE(user_->IsLogin()) << "store has an account, the record does not";
}

TEST_F(Local, LogoffErasesTheStoreAndQuits) {
    store().setString(ConstantValue::USER_UNIONID, "u1");
    store().setInt(ConstantValue::APP_PRIVACY, 1);
    user_->Logoff();
    EXPECT_FALSE(store().hasKey(ConstantValue::USER_UNIONID));
    EXPECT_FALSE(store().hasKey(ConstantValue::APP_PRIVACY));
    // Logoff requests the quit without running the loop, so the request flag is what can be
    // checked here.
    EXPECT_TRUE(driver_.engine().quitRequested());
}

TEST_F(Local, LocalTimeTextsRoundTrip) {
    // The text has whole-second precision, so equality relies on now_ carrying no fraction of a
    // second.
    EXPECT_EQ(parseLocalDateTime(formatLocalDateTime(now_)), now_);
    EXPECT_EQ(formatLocalStamp(now_).size(), 14u);
    // Parsing is strict: a missing time, a T separator, month 13, a trailing letter and a leading
    // space each give an empty result instead of a partial date.
    for (const char* bad : {"", "2023-11-14", "2023-11-14T10:00:00", "2023-13-01 00:00:00",
                            "2023-11-14 10:00:0x", " 2023-11-14 10:00:00"})
        EXPECT_FALSE(parseLocalDateTime(bad)) << bad;
}

}  // namespace
}  // namespace xqtest
