// The grant rules of the game server, driven over real HTTP against the real binary.

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "server/identity.h"
#include "tests/server/played_games.h"
#include "tests/server/server_process.h"

using namespace xqtest;
using nlohmann::json;

namespace {

// In seconds, like the clock offsets it is multiplied into and the Unix times it divides.
constexpr int64_t DAY = 86400;

// A server on a temporary database whose clock can be moved on by restarting it.
class ServerRules : public ::testing::Test {
protected:
    // Each test begins with a running server on its own empty database, with the clock unshifted
    // and the day turning at midnight UTC.
    void SetUp() override { restart(0); }

    // Starts a new server process on the same database, so players, balances and the tokens in
    // tokens_ carry over. The offset counts from the real clock, not from the previous restart:
    // restart(DAY) followed by restart(0) goes back to today. Flags in extra hold for this one
    // process, so a later restart without them runs without them.
    void restart(int64_t clockOffset, std::vector<std::string> extra = {}, int dayOffsetHours = 0) {
        cli_.reset();  // an open keep-alive connection would hold up the shutdown
        server_.reset();
        extra.insert(extra.end(), {"--day-offset-hours", std::to_string(dayOffsetHours),
                                   "--clock-offset-seconds", std::to_string(clockOffset)});
        server_ = std::make_unique<ServerProcess>(db_, extra);
        cli_ = std::make_unique<httplib::Client>(server_->client());
    }

    // Sends one request as the player it names and hands back the parsed body. A refusal by the
    // game rules also comes with status 200 and is told by "result", so a test that expects
    // another status has to use post() directly, as the event report test does.
    json call(const std::string& path, httplib::Params params, bool usePost = false) {
        params.emplace("from", "test");
        params.emplace("version", "1.0");
        Accounts accounts(*cli_);
        // Accounts lives for one call, so the tokens are lent to it and taken back afterwards.
        // Without the copy back, a token it gained during this call would be lost to the next one.
        accounts.tokens = tokens_;
        Answer a = usePost ? accounts.post(path, params) : accounts.get(path, params);
        tokens_ = accounts.tokens;
        EXPECT_EQ(a.status, 200) << path << ": " << a.text;
        return a.body;
    }
    json regedit(const std::string& uid, httplib::Params extra = {}) {
        extra.emplace("uid", uid);
        return call("/chess/regedit", extra, true);
    }
    // Level is the room for the match and video types and the endgame number for canju_win. The
    // record stays empty for types that bring no game.
    json action(const std::string& uid, const std::string& type, int64_t level,
                const std::string& video = "0", const std::string& record = "") {
        return call("/chess/useraction",
                    {{"uid", uid},
                     {"type", type},
                     {"video", video},
                     {"level", std::to_string(level)},
                     {"json", record}},
                    true);
    }
    // A claim of a game with its record.
    json played(const std::string& uid, const std::string& type, int64_t level,
                const std::string& steps) {
        return action(uid, type, level, "0", recordJson(steps));
    }
    // Asks the server rather than reading the database, so the value is the one a client would
    // see.
    json user(const std::string& uid) { return call("/chess/userinfo", {{"uid", uid}})["user"]; }
    int64_t dou1(const std::string& uid) { return user(uid)["dou1"].get<int64_t>(); }
    // Reads the whole log anew at each call, so lines written since the last call are included.
    std::string log() {
        std::ifstream in(db_.logFile());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The order of these members matters. db_ is built from dir_, and destruction runs in reverse:
    // the client closes before the server goes, the server before its database, and the directory
    // last.
    TempDir dir_;
    TestDatabase db_{dir_};
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<httplib::Client> cli_;
    std::map<std::string, std::string> tokens_;  // the session token of each uid
};

// Pins the exact answer a client gets for a new player. The default nickname is a fixed prefix and
// the last four characters of the uid: device-00017788 gives 7788, and other gives ther.
TEST_F(ServerRules, RegistrationCreatesTheStartingRecord) {
    json a = regedit("device-00017788");
    ASSERT_EQ(a["result"], "ok");
    const json& u = a["user"];
    EXPECT_EQ(u["id"], "100001");
    EXPECT_EQ(u["unionid"], "device-00017788");
    EXPECT_EQ(u["nickname"], "棋友7788");
    int avatar = std::stoi(u["headimgurl"].get<std::string>());
    EXPECT_GE(avatar, 1);
    EXPECT_LE(avatar, 20);
    EXPECT_EQ(u["dou1"], 2000);
    EXPECT_EQ(u["dou2"], 0);
    EXPECT_EQ(u["win"], 0);
    EXPECT_EQ(u["lose"], 0);
    EXPECT_EQ(u["draw"], 0);
    EXPECT_EQ(u["rank"], 1);
    EXPECT_EQ(u["canju"], 1);
    ASSERT_EQ(a["sign"].size(), 7u);
    // Whole objects are compared, so an extra or missing key fails too, and so does a changed
    // type: the flags are strings while days and num are numbers.
    EXPECT_EQ(a["sign"][0], json({{"days", 1},
                                  {"isSign", "0"},
                                  {"num", 100},
                                  {"type", "dou1"},
                                  {"isAdd", "0"},
                                  {"isToday", "1"}}));
    ASSERT_EQ(a["spin"].size(), 8u);
    EXPECT_EQ(a["spin"][7],
              json({{"pos", "p8"}, {"isPrize", "0"}, {"num", 5000}, {"type", "dou1"}}));
    EXPECT_EQ(a["actdata"], json({{"steps", "0"}}));

    // Registering again returns the same player; the next new one gets the next number.
    EXPECT_EQ(regedit("device-00017788")["user"]["id"], "100001");
    // Still 100002 although the first player registered twice: a repeated registration uses up no
    // number.
    EXPECT_EQ(regedit("other")["user"]["id"], "100002");
    EXPECT_EQ(regedit("other")["user"]["nickname"], "棋友ther");
}

// An amount from -3000 to -1 in dou1 is deducted, and the balance stops at zero. Anything else
// leaves the balance alone instead of failing the registration.
TEST_F(ServerRules, OnlyAStakeOwedIsTakenFromTheRegistration) {
    struct Case {
        std::string num, type;
        int64_t dou1;
    };
    // With 2000 beans, -500 leaves 1500, and -3000 leaves 0 rather than -1000. One bean further,
    // -3001 is out of range and ignored whole, so the 2000 stay.
    const Case cases[] = {
        {"-500", "dou1", 1500},  {"-3000", "dou1", 0},  {"-1", "dou1", 1999},
        {"-3001", "dou1", 2000}, {"500", "dou1", 2000}, {"0", "dou1", 2000},
        {"-500", "dou2", 2000},  {"-500", "", 2000},    {"12abc", "dou1", 2000},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string uid = "temp" + std::to_string(n++);
        // The player exists before the amount is sent, so these cases test the deduction on a
        // returning player; the one named fresh below covers a new player.
        regedit(uid);
        httplib::Params extra = {{"tempDouNum", c.num}};
        // An empty type in the table means the parameter is left out, not sent empty.
        if (!c.type.empty()) extra.emplace("tempDouType", c.type);
        EXPECT_EQ(regedit(uid, extra)["user"]["dou1"], c.dou1) << c.num << " " << c.type;
    }
    // A positive amount on a new player is ignored as well.
    EXPECT_EQ(regedit("fresh", {{"tempDouNum", "100000"}, {"tempDouType", "dou1"}})["user"]["dou1"],
              2000);
    // The server is still running, so the line must have reached the file by the time the answer
    // came. The value is logged in quotes.
    EXPECT_NE(log().find("ignored tempDouNum \"100000\""), std::string::npos);
}

TEST_F(ServerRules, UnknownPlayersAreRefusedEverywhere) {
    for (const char* path :
         {"/chess/userinfo", "/app/userinfo", "/chess/signinfo", "/chess/userout"}) {
        json a = call(path, {{"uid", "nobody"}});
        EXPECT_EQ(a["result"], "nouser") << path;
        // The answer still holds a user object, with an empty unionid, so a client can read its
        // fields without checking first.
        EXPECT_EQ(a["user"]["unionid"], "") << path;
    }
    EXPECT_EQ(call("/chess/signday", {{"uid", "nobody"}, {"video", "0"}})["result"], "nouser");
    EXPECT_EQ(action("nobody", "video_free", 0)["result"], "nouser");
}

// Walks one player through a full cycle by restarting the server one day further on each time. The
// video pays five times the reward and is used on odd days: 2000 + 5 x 100 = 2500 after day 1, +
// 200 = 2700 after day 2, + 5 x 300 = 4200 after day 3.
TEST_F(ServerRules, SignInCalendarRunsSevenDaysThenStartsAgain) {
    regedit("p");
    const int64_t reward[] = {100, 200, 300, 400, 500, 800, 1000};
    int64_t balance = 2000;
    for (int day = 1; day <= 7; ++day) {
        restart((day - 1) * DAY);
        json before = call("/chess/signinfo", {{"uid", "p"}});
        EXPECT_EQ(before["sign"][day - 1]["isToday"], "1") << day;
        std::string video = day % 2 ? "1" : "0";
        json a = call("/chess/signday", {{"uid", "p"}, {"video", video}});
        ASSERT_EQ(a["result"], "ok") << day;
        balance += reward[day - 1] * (video == "1" ? 5 : 1);
        EXPECT_EQ(a["user"]["dou1"], balance);
        EXPECT_EQ(a["sign"][day - 1]["isSign"], "1");
        // The mark for today stays on the day just signed; it moves on with the date, not with the
        // signature.
        EXPECT_EQ(a["sign"][day - 1]["isToday"], "1");
        // A second sign-in on the same day is refused and the answer carries the unchanged
        // balance.
        json again = call("/chess/signday", {{"uid", "p"}, {"video", "0"}});
        EXPECT_EQ(again["result"], "signed");
        EXPECT_EQ(again["user"]["dou1"], balance);
    }
    // Day 8 starts a new cycle at day 1.
    restart(7 * DAY);
    json cal = call("/chess/signinfo", {{"uid", "p"}})["sign"];
    for (int i = 0; i < 7; ++i) EXPECT_EQ(cal[i]["isSign"], "0");
    EXPECT_EQ(cal[0]["isToday"], "1");
    EXPECT_EQ(call("/chess/signday", {{"uid", "p"}, {"video", "0"}})["user"]["dou1"],
              balance + 100);
}

TEST_F(ServerRules, SignBoxesOpenOnceOnSignedDaysThreeFiveSeven) {
    regedit("p");
    for (int day = 1; day <= 3; ++day) {
        restart((day - 1) * DAY);
        call("/chess/signday", {{"uid", "p"}, {"video", "0"}});
    }
    // After three sign-ins without video this is 2000 + 100 + 200 + 300 = 2600, and the one box
    // that opens brings it to 3200.
    int64_t balance = dou1("p");
    struct Case {
        std::string add, result;
        int64_t gain;
    };
    // The order counts: day 3 has to be opened by the third case for the fourth to find it open.
    const Case cases[] = {
        {"1", "locked", 0},  // no box on day 1
        {"5", "locked", 0},  // not signed yet
        {"3", "ok", 600},    // 2 x 300
        {"3", "signed", 0},  // already opened
    };
    for (const Case& c : cases) {
        json a = call("/chess/signadd", {{"uid", "p"}, {"add", c.add}});
        EXPECT_EQ(a["result"], c.result) << c.add;
        balance += c.gain;
        EXPECT_EQ(a["user"]["dou1"], balance) << c.add;
    }
    EXPECT_EQ(call("/chess/signinfo", {{"uid", "p"}})["sign"][2]["isAdd"], "1");
}

TEST_F(ServerRules, SpinsCostOrComeFromTheDailyAllowance) {
    regedit("p");
    // With prize 0 the wheel is only shown: nothing is paid and nothing is won.
    json wheel = call("/chess/spininfo", {{"uid", "p"}, {"video", "0"}, {"prize", "0"}});
    EXPECT_EQ(wheel["result"], "ok");
    EXPECT_EQ(wheel["user"]["dou1"], 2000);

    // Finds what a spin won from the answer itself, since the slot can't be known beforehand.
    // Exactly one slot must be marked. The callers add the number to dou1, so they rely on the
    // marked slot paying in dou1.
    auto prizeOf = [](const json& a) {
        int64_t won = 0;
        int marked = 0;
        for (const json& slot : a["spin"]) {
            if (slot["isPrize"] == "1") {
                won = slot["num"].get<int64_t>();
                ++marked;
            }
        }
        EXPECT_EQ(marked, 1);
        return won;
    };
    json paid = call("/chess/spininfo", {{"uid", "p"}, {"video", "0"}, {"prize", "1"}});
    ASSERT_EQ(paid["result"], "ok");
    // The price and the prize are settled in the same answer: 1112 beans remain after the 888,
    // plus whatever was won.
    EXPECT_EQ(paid["user"]["dou1"], 2000 - 888 + prizeOf(paid));

    int64_t balance = paid["user"]["dou1"];
    // Five spins by video are free each day, so the balance grows by the prize alone; the sixth is
    // refused.
    for (int i = 0; i < 5; ++i) {
        json free = call("/chess/spininfo", {{"uid", "p"}, {"video", "1"}, {"prize", "1"}});
        ASSERT_EQ(free["result"], "ok") << i;
        balance += prizeOf(free);
        EXPECT_EQ(free["user"]["dou1"], balance);
    }
    EXPECT_EQ(call("/chess/spininfo", {{"uid", "p"}, {"video", "1"}, {"prize", "1"}})["result"],
              "limit");
    restart(DAY);  // a new day, a new allowance
    EXPECT_EQ(call("/chess/spininfo", {{"uid", "p"}, {"video", "1"}, {"prize", "1"}})["result"],
              "ok");

    // Too poor for a paid spin: the stakes of four room-1 matches leave nothing.
    regedit("poor");
    // Room 1 takes 500 at the start of a match, so four starts use up the 2000 exactly.
    for (int i = 0; i < 4; ++i) action("poor", "match_begin", 1);
    EXPECT_EQ(user("poor")["dou1"], 0);
    json refused = call("/chess/spininfo", {{"uid", "poor"}, {"video", "0"}, {"prize", "1"}});
    EXPECT_EQ(refused["result"], "nobeans");
    EXPECT_EQ(refused["user"]["dou1"], 0);
}

TEST_F(ServerRules, OfflineEarningsFollowTheServersClock) {
    regedit("p");
    restart(4000);  // 500 beans' worth of time away
    // Each claim restarts the clock, so only the first one finds time to pay for.
    json a = call("/chess/offlineinfo", {{"uid", "p"}, {"num", "123"}, {"video", "1"}});
    // The video triples the claim: 3 x 123 = 369.
    EXPECT_EQ(a["user"]["dou1"], 2000 + 369);
    a = call("/chess/offlineinfo", {{"uid", "p"}, {"num", "500"}, {"video", "0"}});
    // Of the 500 beans earned just 123 were claimed, yet the other 377 are gone: a claim uses up
    // all the time away, not the part it was paid for.
    EXPECT_EQ(a["user"]["dou1"], 2000 + 369);

    regedit("q");
    // q registered while the clock stood 4000 seconds ahead, so it has been away for 259200 - 4000
    // = 255200 seconds, far more than the limit needs.
    restart(3 * DAY);
    a = call("/chess/offlineinfo", {{"uid", "q"}, {"num", "100000"}, {"video", "0"}});
    EXPECT_EQ(a["user"]["dou1"], 2000 + 500);  // never more than 500
}

// canju is the highest level open to the player. Winning it opens the next one, winning an earlier
// one again is accepted but changes nothing, and a level beyond it is locked.
TEST_F(ServerRules, EndgameWinsUnlockOnlyTheNextLevel) {
    regedit("p");
    struct Case {
        int64_t level;
        std::string result;
        int64_t canju;
    };
    const Case cases[] = {
        {1, "ok", 2},      {1, "ok", 2},       {3, "locked", 2},
        {0, "refused", 2}, {-4, "refused", 2}, {2, "ok", 3},
    };
    for (const Case& c : cases) {
        // Levels below 1 are sent with the winning record of level 1, so that the level number is
        // what gets them refused.
        json a = played("p", "canju_win", c.level, endgameWin(c.level > 0 ? c.level : 1));
        EXPECT_EQ(a["result"], c.result) << c.level;
        EXPECT_EQ(a["user"]["canju"], c.canju) << c.level;
    }
    // Goes on from level 3, which the last case above opened; each win opens the level that the
    // next turn needs.
    for (int level = 3; level <= 100; ++level)
        EXPECT_EQ(played("p", "canju_win", level, endgameWin(level))["result"], "ok") << level;
    EXPECT_EQ(user("p")["canju"], 100);
    // Level 100 is the last: winning it, even twice, leaves canju at 100.
    EXPECT_EQ(played("p", "canju_win", 100, endgameWin(100))["user"]["canju"], 100);
}

// The stake leaves the balance when the match begins, so the loss itself changes nothing and
// video_lose gives the stake back once. Room 2: 2000 - 1000 = 1000, still 1000 after the loss,
// then 2000 again. Room 3 takes 1500 and returns it the same way, without a video too. The steps
// share one player, so each depends on those before it.
TEST_F(ServerRules, MatchRewardsNeedAnUnpaidResultOfThatRoom) {
    regedit("p");
    struct Step {
        std::string type;
        int64_t room;
        std::string video, result;
        int64_t dou1;
    };
    // Losses claimed with the record of a game resigned at once; the wins, whose pauses take
    // time, are in test_server_play.
    const Step steps[] = {
        {"video_win", 1, "1", "nopending", 2000},  {"match_begin", 2, "0", "ok", 1000},
        {"video_lose", 2, "0", "nopending", 1000}, {"match_lose", 2, "0", "ok", 1000},
        {"video_win", 2, "1", "nopending", 1000},   // a loss is no win
        {"video_lose", 3, "1", "nopending", 1000},  // not the room that was lost
        {"video_lose", 2, "1", "ok", 2000},         // compensation: the stake
        {"video_lose", 2, "1", "nopending", 2000},  // paid already
        {"match_begin", 4, "0", "nobeans", 2000},  {"match_begin", 3, "0", "ok", 500},
        {"match_lose", 3, "0", "ok", 500},         {"video_lose", 3, "0", "ok", 2000},
    };
    for (const Step& s : steps) {
        // Of the types in this table, match_lose is the one sent with a game record; an empty list
        // of steps is a game resigned before the first move.
        json a = s.type == "match_lose" ? played("p", s.type, s.room, "")
                                        : action("p", s.type, s.room, s.video);
        EXPECT_EQ(a["result"], s.result) << s.type << " " << s.room;
        EXPECT_EQ(a["user"]["dou1"], s.dou1) << s.type << " " << s.room;
    }
    json u = user("p");
    EXPECT_EQ(u["win"], 0);
    // Two matches were lost; claiming the stake back or being refused doesn't count as a result.
    EXPECT_EQ(u["lose"], 2);
}

TEST_F(ServerRules, FreeBeansTenADayAndAgainTomorrow) {
    regedit("p");
    for (int i = 1; i <= 10; ++i) {
        // Each claim adds 2000 to the starting 2000, so the tenth reaches 22000.
        EXPECT_EQ(action("p", "video_free", 0)["user"]["dou1"], 2000 + 2000 * i);
    }
    json refused = action("p", "video_free", 0);
    EXPECT_EQ(refused["result"], "limit");
    EXPECT_EQ(refused["user"]["dou1"], 22000);
    restart(DAY);
    EXPECT_EQ(action("p", "video_free", 0)["user"]["dou1"], 24000);
}

TEST_F(ServerRules, TheDayTurnsAtTheConfiguredHour) {
    // Every clock below comes from one reading, half an hour or more from the midnight it
    // tests, so the real midnight passing during the test changes nothing.
    const int64_t toMidnight = DAY - std::time(nullptr) % DAY;  // to the next midnight UTC
    restart(toMidnight - 3600);                                 // 23:00 UTC
    regedit("p");
    // Two players, because a claim at UTC+2 would start a new day for the one who makes it. q
    // makes that claim, and p still has its ten claims of the old day when the last step tests
    // midnight UTC.
    regedit("q");
    for (int i = 0; i < 10; ++i) {
        action("p", "video_free", 0);
        action("q", "video_free", 0);
    }
    restart(toMidnight - 1800);  // 23:30 UTC: the same day
    EXPECT_EQ(action("p", "video_free", 0)["result"], "limit");
    restart(toMidnight - 1800, {}, 2);  // but 01:30 the next day at UTC+2
    EXPECT_EQ(action("q", "video_free", 0)["result"], "ok");
    restart(toMidnight + 1800);  // 00:30 UTC: a new day
    EXPECT_EQ(action("p", "video_free", 0)["result"], "ok");
}

TEST_F(ServerRules, RemovedPlayersAreGoneAndTheirNumberIsNotReused) {
    regedit("p");
    action("p", "match_begin", 1);
    call("/chess/signday", {{"uid", "p"}, {"video", "0"}});
    EXPECT_EQ(call("/chess/userout", {{"uid", "p"}})["result"], "ok");
    EXPECT_EQ(call("/chess/userinfo", {{"uid", "p"}})["result"], "nouser");
    json again = regedit("p");
    // The number 100001 went with the removed player; the same uid comes back as a new player with
    // a new number, the starting beans and an empty calendar.
    EXPECT_EQ(again["user"]["id"], "100002");
    EXPECT_EQ(again["user"]["dou1"], 2000);
    EXPECT_EQ(again["sign"][0]["isSign"], "0");
    // The match it had begun went with it.
    EXPECT_EQ(played("p", "match_lose", 1, "")["result"], "nomatch");
}

// Uses post() directly, since call() would add the player's token and expect status 200.
TEST_F(ServerRules, EventReportsAreStoredForAPlayerOnly) {
    regedit("p");
    const httplib::Params report = {{"tempid", "t-1"},     {"event_name", "open_app"},
                                    {"event_paras", "男"}, {"event_paras2", ""},
                                    {"from", "test"},      {"version", "1.0"}};
    const std::pair<const char*, httplib::Headers> refused[] = {
        {"no token", {}},
        {"a made-up token", {{"Authorization", "Bearer " + std::string(64, 'a')}}},
    };
    for (const auto& [who, headers] : refused) {
        Answer a = post(*cli_, "/app/userreport", report, headers);
        EXPECT_EQ(a.status, 401) << who << ": " << a.text;
        EXPECT_EQ(a.body["result"], "error") << who;
    }
    Answer a =
        post(*cli_, "/app/userreport", report, {{"Authorization", "Bearer " + tokens_["p"]}});
    EXPECT_EQ(a.body["result"], "ok") << a.text;
    cli_.reset();
    // The rows are read after the server has stopped, when it can write no more.
    EXPECT_EQ(server_->stop(), 0);
    auto rows = db_.rows("SELECT tempid, name, paras, from_tag, at FROM events");
    // One row for three reports: the two refused ones left nothing behind.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "t-1");
    EXPECT_EQ(rows[0][1], "open_app");
    // Text outside ASCII must come back from the database unchanged.
    EXPECT_EQ(rows[0][2], "男");
    EXPECT_EQ(rows[0][3], "test");
    EXPECT_GT(std::stoll(rows[0][4]), 0);
}

TEST_F(ServerRules, LoginCodesResolveOnceWhenSignedWithTheSharedKey) {
    std::string keyFile = dir_.file("login.key");
    // The file ends in a newline but the codes are issued with the key without it, so the server
    // has to drop the newline for the first code to resolve.
    std::ofstream(keyFile) << "desktop-host-test-key\n";
    restart(0, {"--login-key-file", keyFile});
    int64_t now = std::time(nullptr);
    std::string code =
        xqs::IdentityProvider::issue("desktop-host-test-key", "wx-union-1", "棋手", "7", now + 300);
    json a = call("/seesionkey_xcx", {{"code", code}});
    ASSERT_EQ(a["result"], "ok");
    EXPECT_EQ(a["content"],
              json({{"unionid", "wx-union-1"}, {"nickname", "棋手"}, {"headimgurl", "7"}}));

    std::string tampered = code;
    // Picks a letter that differs from the one there, so the code is changed whatever it held.
    tampered[4] = tampered[4] == 'a' ? 'b' : 'a';
    // The first four are well formed but each fails for one reason: used, altered, signed with
    // another key, or expired a second ago.
    const std::string refused[] = {
        code,  // used already
        tampered,
        xqs::IdentityProvider::issue("another-key", "wx-union-1", "x", "1", now + 300),
        xqs::IdentityProvider::issue("desktop-host-test-key", "wx-union-2", "x", "1", now - 1),
        "garbage",
        "",
    };
    for (const auto& c : refused)
        EXPECT_EQ(call("/seesionkey_xcx", {{"code", c}})["result"], "fail");

    // Without a key nothing resolves.
    restart(0);
    // Valid and unused, so the missing key is the one reason left for it to fail. restart(0)
    // dropped the key because flags aren't kept between restarts.
    std::string fresh =
        xqs::IdentityProvider::issue("desktop-host-test-key", "wx-union-3", "x", "1", now + 300);
    EXPECT_EQ(call("/seesionkey_xcx", {{"code", fresh}})["result"], "fail");
}

TEST_F(ServerRules, OauthRegistrationCreatesOrUpdatesThePlayer) {
    httplib::Params form = {{"unionid", "wx-union-1"},
                            {"nickname", "棋手"},
                            {"headimgurl", "https://example.invalid/a.png"},
                            {"channel", "desktop"},
                            {"imei", "none"},
                            {"oaid", "none"}};
    json a = call("/oauth_reg", form, true);
    ASSERT_EQ(a["result"], "ok");
    EXPECT_EQ(a["user"]["nickname"], "棋手");
    EXPECT_EQ(a["user"]["dou1"], 2000);
    // Lowers the balance to 1500, so the second registration can show that it renames the player
    // without resetting the beans or giving a new number.
    action("wx-union-1", "match_begin", 1);
    // Params may hold a name more than once, so emplace alone would send both nicknames.
    form.erase("nickname");
    form.emplace("nickname", "新名字");
    a = call("/oauth_reg", form, true);
    EXPECT_EQ(a["user"]["nickname"], "新名字");
    EXPECT_EQ(a["user"]["dou1"], 1500);
    EXPECT_EQ(a["user"]["id"], "100001");
}

// Checks the exit status, which restart() doesn't look at. The client is closed first, as there,
// so that its open connection can't delay the stop.
TEST_F(ServerRules, StopsCleanlyOnSigterm) {
    regedit("p");
    cli_.reset();
    EXPECT_EQ(server_->stop(), 0);
}

}  // namespace
