// Claims of games played, against the real binary: a win is paid only for a record the server
// replays as a game of the rules and the computer that was won, once per begun match, and not
// sooner than the computer's pauses allow.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/server/played_games.h"
#include "tests/server/server_process.h"

using namespace xqtest;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

class Play : public ::testing::Test {
protected:
    void start(std::vector<std::string> flags = {}) {
        server_ = std::make_unique<ServerProcess>(db_, std::move(flags));
        cli_ = std::make_unique<httplib::Client>(server_->client());
        accounts_ = std::make_unique<Accounts>(*cli_);
    }
    json regedit(const std::string& uid, httplib::Params extra = {}) {
        extra.emplace("uid", uid);
        return accounts_->post("/chess/regedit", extra).body;
    }
    json action(const std::string& uid, const std::string& type, int level,
                const std::string& json = "", const std::string& video = "0") {
        Answer a = accounts_->post("/chess/useraction", {{"uid", uid},
                                                         {"type", type},
                                                         {"video", video},
                                                         {"level", std::to_string(level)},
                                                         {"json", json}});
        EXPECT_EQ(a.status, 200) << a.text;
        return a.body;
    }
    json user(const std::string& uid) {
        return accounts_->get("/chess/userinfo", {{"uid", uid}}).body["user"];
    }
    // Begins a match in room 1 and waits out the pauses of ROOM1_WIN.
    void beginAndPlay(const std::string& uid) {
        ASSERT_EQ(action(uid, "match_begin", 1)["result"], "ok");
        std::this_thread::sleep_for(std::chrono::milliseconds(ROOM1_WIN_PAUSE_MS + 50));
    }

    TempDir dir_;
    TestDatabase db_{dir_};
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<httplib::Client> cli_;
    std::unique_ptr<Accounts> accounts_;
};

TEST_F(Play, ForgedMatchWinsAreRefusedAndGrantNothing) {
    start();
    regedit("p");
    beginAndPlay("p");  // charged 500: 1500 left
    struct Case {
        std::string json, result;
    };
    const Case cases[] = {
        {"", "norecord"},
        {"{}", "norecord"},
        {recordJson("r,1,7,1,1"), "refused"},            // a move the rules refuse
        {recordJson("r,1,7,4,7|b,0,3,0,4"), "refused"},  // a reply the computer does not play
        {recordJson("r,1,7,4,7|b,1,2,4,2"), "notwon"},   // a game not over
        {recordJson(""), "notwon"},
        {recordJson(ROOM1_WIN + "|b,0,1,0,2"), "refused"},  // moves after the end
    };
    for (const Case& c : cases) {
        json a = action("p", "match_win", 1, c.json);
        EXPECT_EQ(a["result"], c.result) << c.json;
        EXPECT_NE(a.value("why", ""), "") << c.json;
        EXPECT_EQ(a["user"]["dou1"], 1500) << c.json;
        EXPECT_EQ(a["user"]["win"], 0) << c.json;
    }
    // Another's claim is refused before its game is looked at.
    Answer stranger = post(*cli_, "/chess/useraction",
                           {{"uid", "p"},
                            {"type", "match_win"},
                            {"video", "0"},
                            {"level", "1"},
                            {"json", recordJson(ROOM1_WIN)}});
    EXPECT_EQ(stranger.status, 401) << stranger.text;
    // A reward without an accepted result pays nothing either.
    EXPECT_EQ(action("p", "video_win", 1, recordJson(ROOM1_WIN), "1")["result"], "nopending");
    // The honest record still counts for the match those refusals left open.
    json won = action("p", "match_win", 1, recordJson(ROOM1_WIN));
    EXPECT_EQ(won["result"], "ok");
    EXPECT_EQ(won["user"]["dou1"], 2000);  // the stake back
    EXPECT_EQ(won["user"]["win"], 1);
}

TEST_F(Play, AWinIsPaidOncePerBegunMatchAndNotBeforeItsPauses) {
    start();
    regedit("p");
    // No match begun: nothing to win.
    EXPECT_EQ(action("p", "match_win", 1, recordJson(ROOM1_WIN))["result"], "nomatch");
    // Begun, but claimed at once: the computer's five replies take 2 s.
    Clock::time_point begun = Clock::now();
    ASSERT_EQ(action("p", "match_begin", 1)["result"], "ok");
    json early = action("p", "match_win", 1, recordJson(ROOM1_WIN));
    if (Clock::now() - begun < std::chrono::milliseconds(ROOM1_WIN_PAUSE_MS)) {
        EXPECT_EQ(early["result"], "toosoon");
        EXPECT_EQ(early["user"]["dou1"], 1500);
    }
    // Another room is another match.
    std::this_thread::sleep_until(begun + std::chrono::milliseconds(ROOM1_WIN_PAUSE_MS + 50));
    EXPECT_EQ(action("p", "match_lose", 2, recordJson(""))["result"], "nomatch");

    json won = action("p", "match_win", 1, recordJson(ROOM1_WIN));
    ASSERT_EQ(won["result"], "ok");
    EXPECT_EQ(won["user"]["dou1"], 2000);
    json twice = action("p", "match_win", 1, recordJson(ROOM1_WIN));
    EXPECT_EQ(twice["result"], "nomatch");
    EXPECT_EQ(twice["user"]["win"], 1);
    EXPECT_EQ(twice["user"]["dou1"], 2000);

    // The finished match pays its reward once: 3 x 500 after a video.
    EXPECT_EQ(action("p", "video_win", 1, recordJson(ROOM1_WIN), "1")["user"]["dou1"], 3500);
    EXPECT_EQ(action("p", "video_win", 1, recordJson(ROOM1_WIN), "1")["result"], "nopending");
    EXPECT_EQ(user("p")["dou1"], 3500);
}

TEST_F(Play, AMatchCostsItsStakeWhenItBegins) {
    start();
    regedit("p");
    struct Step {
        std::string type;
        int room;
        std::string json, video, result;
        int64_t dou1;
    };
    const Step steps[] = {
        {"match_begin", 3, "", "0", "ok", 500},
        {"match_begin", 1, "", "0", "ok", 0},  // a new match ends the one before
        {"match_lose", 3, recordJson(""), "0", "nomatch", 0},
        {"match_lose", 1, "", "0", "norecord", 0},        // an old client's claim
        {"match_lose", 1, recordJson(""), "0", "ok", 0},  // resigned before the first move
        {"video_lose", 1, "", "0", "ok", 500},            // the stake back
        {"video_lose", 1, "", "0", "nopending", 500},
        {"match_begin", 2, "", "0", "nobeans", 500},
        {"match_win", 1, recordJson(ROOM1_WIN), "0", "nomatch", 500},
    };
    for (const Step& s : steps) {
        json a = action("p", s.type, s.room, s.json, s.video);
        EXPECT_EQ(a["result"], s.result) << s.type << " " << s.room;
        EXPECT_EQ(a["user"]["dou1"], s.dou1) << s.type << " " << s.room;
    }
    EXPECT_EQ(user("p")["lose"], 1);

    // The client's pending stake of a match begun here is not charged a second time.
    ASSERT_EQ(action("p", "match_begin", 1)["result"], "ok");
    EXPECT_EQ(regedit("p", {{"tempDouNum", "-500"}, {"tempDouType", "dou1"}})["user"]["dou1"], 0);
    // That match was abandoned.
    EXPECT_EQ(action("p", "match_lose", 1, recordJson(""))["result"], "nomatch");
    // One the server never saw still costs it.
    regedit("q");
    EXPECT_EQ(regedit("q", {{"tempDouNum", "-500"}, {"tempDouType", "dou1"}})["user"]["dou1"],
              1500);
}

TEST_F(Play, EndgameWinsNeedTheirRecordAndTheUnlockedLevel) {
    start();
    regedit("p");
    struct Case {
        int level;
        std::string json, result;
        int64_t canju;
    };
    const Case cases[] = {
        {1, "", "norecord", 1},
        {1, recordJson(endgameWin(2)), "refused", 1},  // another level's moves
        {1, recordJson(""), "notwon", 1},
        {2, recordJson(endgameWin(2)), "locked", 1},
        {1, recordJson(endgameWin(1)), "ok", 2},
        {1, recordJson(endgameWin(1)), "ok", 2},  // played again
        {3, recordJson(endgameWin(3)), "locked", 2},
        {2, recordJson(endgameWin(2)), "ok", 3},
        {0, recordJson(endgameWin(1)), "refused", 3},
        {101, recordJson(endgameWin(1)), "refused", 3},
    };
    for (const Case& c : cases) {
        json a = action("p", "canju_win", c.level, c.json);
        EXPECT_EQ(a["result"], c.result) << c.level << " " << c.json;
        EXPECT_EQ(a["user"]["canju"], c.canju) << c.level;
        EXPECT_EQ(a["user"]["dou1"], 2000) << c.level;
    }
    // Level by level to the last, which stays the top.
    for (int level = 3; level <= 100; ++level)
        ASSERT_EQ(action("p", "canju_win", level, recordJson(endgameWin(level)))["result"], "ok")
            << level;
    EXPECT_EQ(user("p")["canju"], 100);
}

TEST_F(Play, RewardedVideosAreCappedADay) {
    start({"--daily-videos", "3"});
    regedit("p");
    struct Step {
        std::string path;
        httplib::Params params;
        std::string result;
    };
    const Step steps[] = {
        {"/chess/signday", {{"video", "1"}}, "ok"},
        {"/chess/useraction", {{"type", "video_free"}, {"video", "0"}, {"level", "0"}}, "ok"},
        {"/chess/spininfo", {{"video", "1"}, {"prize", "1"}}, "ok"},
        {"/chess/useraction", {{"type", "video_free"}, {"video", "0"}, {"level", "0"}}, "limit"},
        {"/chess/spininfo", {{"video", "1"}, {"prize", "1"}}, "limit"},
        {"/chess/offlineinfo", {{"num", "10"}, {"video", "1"}}, "limit"},
        {"/chess/offlineinfo", {{"num", "10"}, {"video", "0"}}, "ok"},  // no video, no cap
    };
    for (const Step& s : steps) {
        httplib::Params params = s.params;
        params.emplace("uid", "p");
        json before = user("p");
        json a = accounts_->get(s.path, params).body;
        EXPECT_EQ(a["result"], s.result) << s.path;
        if (s.result != "ok") EXPECT_EQ(a["user"]["dou1"], before["dou1"]) << s.path;
    }
}

}  // namespace
