// The results of play ("/chess/useraction"): a match begun, a game won or lost, the reward of a
// finished match, free beans. A claimed game is paid only once its record has been replayed.

#include <algorithm>

#include "server/handlers.h"
#include "server/replay.h"

namespace xqs {

namespace {

// The levels the computer plays at: the room in a match, 5 in an endgame.
constexpr int ENDGAME_LEVEL = 5;

void credit(Player& p, int64_t amount) {
    p.dou1 += amount;
}

}  // namespace

// Works in two stages. The parameters are checked here, then two closures are built: replay, which
// judges a claimed game, and op, which changes the player inside the transaction. They share the
// verdict through game, so replay has to finish before op reads it.
Pending Handlers::useraction(const Params& p) {
    std::string uid = p.uid();
    std::string type = p.text("type", 16);
    bool video = p.flag("video");
    int64_t level = p.integer("level", -1'000'000'000, 1'000'000'000);
    std::string json = p.optionalText("json", MAX_RECORD_CHARS).value_or("");

    bool begin = type == "match_begin";
    bool played = type == "canju_win" || type == "match_win" || type == "match_lose";
    bool reward = type == "video_win" || type == "video_lose";
    if (!begin && !played && !reward && type != "video_free") throw BadRequest("unknown type");
    bool match = begin || reward || type == "match_win" || type == "match_lose";
    // Only the types that deal with a stake need a room. For canju_win the level is an endgame
    // number, checked later against the player's progress.
    if (match && !isRoom(level)) throw BadRequest("level must be a room 1-4");
    int room = static_cast<int>(level);

    // The claimed game, replayed before the job runs; the job only reads the verdict.
    auto game = std::make_shared<Replay>();
    // An empty result is not refused here: no replay is built, and op answers "norecord".
    std::optional<std::string> steps = played ? recordSteps(json) : std::nullopt;
    std::function<void()> replay;
    if (steps) {
        replay = [this, p, uid, game, steps = *steps, type, level] {
            // Only a known player's own claim costs a replay; the job answers the others.
            bool mine = false;
            store_.transact(Store::Mode::READ, [&](Tx& tx) {
                if (!tx.findPlayer(uid)) return;
                authorize(tx, p, uid, nullptr, clock_.now());
                mine = true;
            });
            if (!mine) return;
            std::optional<XQ::Position> start =
                type == "canju_win" ? levelStart(level) : std::optional(matchStart());
            if (!start) {
                game->refusal = "no such level";
                return;
            }
            *game = replayGame(
                *start, type == "canju_win" ? ENDGAME_LEVEL : static_cast<int>(level), steps);
        };
    }

    // In each branch the refusals come before beans are charged or credited, so a refused action
    // leaves the balance as it was.
    auto op = [this, type, video, level, room, played, game, recorded = steps.has_value()](
                  Tx& tx, Player& player, int64_t now) -> Outcome {
        // Tested before the refusal text, because without steps no replay has run and game holds
        // no verdict.
        if (played && !recorded)
            return {"norecord", -1, "the claim carries no record of the game (json {\"steps\"})"};
        if (played && !game->refusal.empty()) return {"refused", -1, game->refusal};
        int64_t nowMs = clock_.nowMs();
        if (type == "canju_win") {
            // A player may win any endgame up to canju, and only winning the latest one moves it
            // on. With canju at 7, level 7 raises it to 8, level 3 leaves it at 7 (the max keeps
            // it from falling), and level 8 is locked.
            if (level < 1 || level > player.canju) return {"locked"};
            if (game->end != Replay::End::WON) return {"notwon", -1, "the record is not a win"};
            player.canju = std::max<int64_t>(player.canju, std::min<int64_t>(level + 1, MAX_CANJU));
        } else if (type == "match_begin") {
            if (player.dou1 < stakeOf(room)) return {"nobeans"};
            player.dou1 -= stakeOf(room);
            // The room and start time kept here are what the result is later checked against.
            tx.beginMatch(player.id, {room, nowMs});
        } else if (type == "match_win" || type == "match_lose") {
            bool win = type == "match_win";
            std::optional<BegunMatch> begun = tx.findMatch(player.id);
            if (!begun || begun->room != room)
                return {"nomatch", -1, "no match begun in this room waits for its result"};
            if (win && game->end != Replay::End::WON)
                return {"notwon", -1, "the record is not a win"};
            // Applies to wins and losses alike. With a pauseMs of 40000, a result 30000 ms after
            // the start is too soon; the match is not ended, so it can still be claimed later.
            if (nowMs - begun->begunMs < game->pauseMs)
                return {"toosoon", -1, "the computer's replies take longer than that"};
            // Ending the match makes it count once: a second claim finds none and gets "nomatch".
            tx.endMatch(player.id);
            if (win) {
                player.win += 1;
                credit(player, stakeOf(room));  // the stake charged at the start comes back
            } else {
                player.lose += 1;
            }
            // There is one slot for a pending reward, so a newer result replaces one not yet
            // collected.
            player.pendingOutcome = win ? "win" : "lose";
            player.pendingRoom = room;
        } else if (type == "video_win" || type == "video_lose") {
            bool win = type == "video_win";
            if (player.pendingOutcome != (win ? "win" : "lose") || player.pendingRoom != room)
                return {"nopending"};
            if (video && !takeVideo(tx, player, now)) return {"limit"};
            // With a stake of 100 and 1000 beans, the start leaves 900. A win gives back 100, and
            // its reward adds 100, or 100 times the factor with a video. After a loss the reward
            // adds 100.
            credit(player, stakeOf(room) * (win && video ? WIN_VIDEO_FACTOR : 1));
            // Clearing the slot keeps the same result from being rewarded twice.
            player.pendingOutcome.clear();
            player.pendingRoom = 0;
        } else {  // video_free
            int64_t today = clock_.dayOf(now);
            // The free-beans count is tested first, so takeVideo is not called once that cap is
            // reached.
            if (tx.dailyCount(player.id, today, "free") >= settings_.caps.freeBeans ||
                !takeVideo(tx, player, now))
                return {"limit"};
            tx.bumpDailyCount(player.id, today, "free");
            credit(player, FREE_BEANS);
        }
        return {};
    };
    Pending pending = withPlayer(p, uid, type, op);
    // Stays an empty function when there was no record to replay.
    pending.before = std::move(replay);
    return pending;
}

}  // namespace xqs
