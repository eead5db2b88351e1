/*
 * Answers the game's requests against the player store. A handler reads its parameters, then
 * either answers from a read or returns a Pending whose job settle gives to the store's writer. An
 * operation built by withPlayer passes through grant, which repeats the kept answer of a known
 * request id, and then onPlayer, which checks the session, runs the operation, saves the player
 * and writes the ledger. GrantContext carries the job's time, a new token and the stranger mark
 * out to settle, which charges the address limit after the transaction and drops the player's kept
 * reads.
 */
#include "server/handlers.h"

#include <algorithm>

#include "server/game_rules.h"
#include "server/log.h"
#include "server/record_json.h"

namespace xqs {

using nlohmann::json;
using Mode = Store::Mode;

namespace {

constexpr size_t MAX_NICKNAME = 32;
constexpr size_t MAX_URL = 512;
constexpr size_t MAX_TAG = 128;
constexpr size_t MAX_EVENT_TEXT = 1024;
// Bounds only the number as it is read; offlineinfo then cuts the payout to OFFLINE_MAX and to the
// time really spent away.
constexpr int64_t MAX_CLAIM = 1'000'000'000;

// Changes only the Player in memory. The beans reach the store when onPlayer saves it after an
// "ok" outcome.
void credit(Player& p, int64_t amount) {
    p.dou1 += amount;
}

// The id is left unset here, so callers go on with the Player that createPlayer returns.
// headimgurl holds a number from 1 to 20 as text until oauthReg puts a real one in its place.
Player newPlayer(const std::string& uid, int64_t now) {
    Player p;
    p.uid = uid;
    p.nickname = "棋友" + utf8Tail(uid, 4);
    p.headimgurl = std::to_string(std::uniform_int_distribution<int>(1, 20)(threadRng()));
    p.dou1 = NEW_PLAYER_DOU1;
    p.canju = 1;
    // Offline time counts from registration. Left at zero, the first claim would see decades away
    // and earn the full cap.
    p.offlineAt = now;
    return p;
}

}  // namespace

// Spends one try of the address and throws once none is left. Code running in the writer sets
// ctx.stranger instead, and settle does the charging.
void Handlers::countStranger(const std::string& addr) {
    if (!strangers_.take(addr))
        throw HttpError(429, "too many registrations or unknown uids from this address");
}

// Checks and counts in the caller's transaction. With a cap of 30, a count of 29 passes and
// becomes 30, after which the player is refused until the next day. Call it after the other
// refusals, since the count stays raised even if the operation then says no.
bool Handlers::takeVideo(Tx& tx, const Player& player, int64_t now) {
    int64_t today = clock_.dayOf(now);
    if (tx.dailyCount(player.id, today, "video") >= settings_.caps.videos) return false;
    tx.bumpDailyCount(player.id, today, "video");
    return true;
}

// Throws 401 unless the bearer token belongs to a live session of uid. A null ctx means a read:
// the stranger is charged on the spot and no session is renewed, since renewal writes to the
// store.
void Handlers::authorize(Tx& tx, const Params& p, const std::string& uid, GrantContext* ctx,
                         int64_t now) {
    auto token = p.bearerToken();
    SessionState session;
    if (token) session = tx.checkSession(uid, hashToken(*token), sessionsSince(now));
    if (session.check != SessionCheck::VALID) {
        // A known uid refused counts like an unknown one: the two cannot be told apart by
        // trying more of them.
        if (ctx) {
            ctx->stranger = true;
        } else {
            countStranger(p.remoteAddr());
        }
        throw HttpError(401, "a valid session token is needed for this uid");
    }
    // Renews a session past half its idle time: with a limit of 1000 seconds, one issued 501
    // seconds ago brings a new token, one issued 500 seconds ago does not. A token already in ctx
    // is left alone.
    if (ctx && !ctx->token && session.issuedAt < now - settings_.sessionIdleSeconds / 2) {
        ctx->token = newSessionToken();
        tx.addSession(uid, hashToken(*ctx->token), now);
    }
}

// Decides who may open a session at registration. A uid that still has sessions must show a valid
// token and may get it renewed; a new uid, or one admitted after its sessions expired, gets a
// first token. Call it before creating or changing the player, because it throws to refuse.
void Handlers::admit(Tx& tx, const Params& p, const std::string& uid, bool isNew,
                     GrantContext& ctx) {
    std::optional<std::string> proof = p.deviceProof();
    if (!isNew) {
        if (tx.checkSession(uid, "", sessionsSince(ctx.now)).check != SessionCheck::NO_SESSIONS) {
            authorize(tx, p, uid, &ctx, ctx.now);
            return;
        }
        // Its sessions have expired: only the device it was registered from may come back.
        std::string registeredWith = tx.deviceProof(uid);
        // Only hashes are compared, as setDeviceProof was given the hash and not the proof itself.
        if (!registeredWith.empty() && (!proof || hashToken(*proof) != registeredWith)) {
            ctx.stranger = true;
            throw HttpError(401, "a valid session token is needed for this uid");
        }
    }
    // A proof is stored only while uid has none, so a later login cannot replace the device it was
    // registered from.
    if (proof && (isNew || tx.deviceProof(uid).empty())) tx.setDeviceProof(uid, hashToken(*proof));
    ctx.token = newSessionToken();
    // Marks an answer that carries a registration's token. grant then stores the token masked, and
    // a repeat of the request is served without a session check.
    ctx.firstToken = true;
    tx.addSession(uid, hashToken(*ctx.token), ctx.now);
}

// Builds the text to send and, when a token was issued, a second one without it. An empty second
// text tells grant that the sent one can be kept as it is.
Handlers::Answer Handlers::answerWith(const std::string& result, const Player* player,
                                      const SignCalendar* cal, int prizeSlot,
                                      const GrantContext* ctx) {
    // The token itself is never kept.
    if (!ctx || !ctx->token) return {recordAnswerText(result, player, cal, prizeSlot)};
    return {recordAnswerText(result, player, cal, prizeSlot, &*ctx->token),
            recordAnswerText(result, player, cal, prizeSlot)};
}

// Runs in up to two stages. If the Pending has a check to do first, that goes to the replay queue
// and settle is called again from there; otherwise the job goes straight to the store. The outcome
// reaches the caller through settled, as a text or an exception.
void Handlers::settle(Pending pending, Settled settled) {
    if (pending.before) {
        std::function<void()> before = std::move(pending.before);
        // Cleared so that the second call to settle takes the store path instead of queueing the
        // same check again.
        pending.before = nullptr;
        // A copy, because the lambda captures the whole pending, uid included, in the same call.
        std::string owner = pending.uid;
        auto posted = replays_->post(owner, [this, before, pending, settled]() mutable {
            try {
                before();
            } catch (...) {
                // A failed check ends the request here: its job is never given to the store.
                settled(std::string(), std::current_exception());
                return;
            }
            settle(std::move(pending), std::move(settled));
        });
        // Both refusals are reported at once through settled, which is still usable because the
        // lambda took a copy of it.
        if (posted == ReplayQueue::Posted::FULL)
            settled(std::string(), std::make_exception_ptr(HttpError(
                                       503, "too many games are being checked; try again")));
        if (posted == ReplayQueue::Posted::OWNER_WAITING)
            settled(std::string(), std::make_exception_ptr(HttpError(
                                       429, "a game of this player is being checked already")));
        return;
    }
    // The text and the context are made in the writer and read by the callback, after it.
    auto text = std::make_shared<std::string>();
    // Shared by job and callback, since settle returns before either need have run. The job resets
    // the context first, so nothing noted by an earlier run can leak into the next.
    auto ctx = std::make_shared<GrantContext>();
    store_.grant(
        [this, job = std::move(pending.job), text, ctx](Tx& tx) {
            *ctx = GrantContext();
            // Time is taken when the job runs, not when the request arrived, so one value serves
            // for the session, the day and the ledger rows.
            ctx->now = clock_.now();
            *text = job(tx, *ctx);
        },
        [this, uid = std::move(pending.uid), addr = std::move(pending.addr),
         settled = std::move(settled), text, ctx](std::exception_ptr error) {
            // Committed or not, the player's kept reads go before the answer leaves.
            if (cache_ && !uid.empty()) cache_->forget(uid);
            // Charged here, off the writer: what was met there was only noted.
            if (ctx->stranger && !strangers_.take(addr)) {
                // Replaces the job's own result, even a "nouser" answer that went through without
                // an error, once the address has used up its tries.
                error = std::make_exception_ptr(
                    HttpError(429, "too many registrations or unknown uids from this address"));
            }
            settled(error ? std::string() : std::move(*text), error);
        });
}

// Wraps op so that a repeated request id is answered from the store instead of running op again.
// The lookup, op and the saving of its answer share one transaction, so a grant is not committed
// without its answer.
Pending Handlers::grant(const Params& p, std::string uid, GrantOp op) {
    std::optional<std::string> rid = p.requestId();
    std::optional<std::string> proof = p.deviceProof();
    std::string ridHash = rid ? hashRequestId(*rid) : std::string();
    // The job takes its own copy of uid. Members are initialized in order, so that copy is made
    // before uid is moved into the Pending below.
    return {.job = [this, p, uid, rid = std::move(rid), ridHash, proof = std::move(proof),
                    op = std::move(op)](Tx& tx, GrantContext& ctx) -> std::string {
                if (rid) {
                    if (auto kept = tx.findAnswer(uid, ridHash)) {
                        if (kept->issuedToken) {
                            // A registration's answer goes to whoever sent its id, without a
                            // token; the token only to the device that asked for it.
                            if (!proof || kept->maskedToken.empty() ||
                                hashToken(*proof) != kept->proofHash)
                                return std::move(kept->body);
                            json answer = json::parse(kept->body);
                            // The stored text goes through the same maskToken call as when it was
                            // saved, so it takes the same proof and request id to get the token
                            // back.
                            answer["token"] = maskToken(kept->maskedToken, *proof, *rid);
                            return answerText(answer);
                        }
                        // An ordinary kept answer holds the player's record, so the sender must
                        // prove a session just as for a first request.
                        authorize(tx, p, uid, &ctx, ctx.now);
                        ctx.token.reset();  // the kept answer is the answer
                        return std::move(kept->body);
                    }
                }
                // Set before op runs, because op's ledger rows carry it.
                ctx.requestId = ridHash;
                Answer answer = op(tx, ctx);
                // Answers marked not to be kept, such as "nouser", are skipped: the same id can
                // then still succeed once the player exists.
                if (rid && answer.keep) {
                    StoredAnswer stored{answer.kept.empty() ? answer.text : answer.kept,
                                        ctx.firstToken};
                    if (ctx.firstToken && proof) {
                        stored.proofHash = hashToken(*proof);
                        stored.maskedToken = maskToken(*ctx.token, *proof, *rid);
                    }
                    tx.saveAnswer(uid, ridHash, stored, ctx.now);
                }
                return std::move(answer.text);
            },
            .uid = std::move(uid),
            .addr = p.remoteAddr()};
}

namespace {

// Writes the net change as one row, and none when the balance is unchanged. A spin from 2000 beans
// that costs 888 and wins 200 leaves 1312, recorded as -688.
void recordChange(Tx& tx, const GrantContext& ctx, const Player& p, int64_t before,
                  const std::string& kind) {
    if (p.dou1 != before) tx.addLedger(p.id, kind, p.dou1 - before, ctx.requestId, ctx.now);
}

}  // namespace

// Runs op for an existing player whose session is valid. An unknown uid gets a plain "nouser"
// answer and not an exception. With a null ctx nothing is saved, which is how readRecord uses it.
Handlers::Answer Handlers::onPlayer(Tx& tx, const Params& p, const std::string& uid,
                                    const std::string& kind, const PlayerOp& op, GrantContext* ctx,
                                    int64_t now) {
    auto player = tx.findPlayer(uid);
    if (!player) {
        if (ctx) {
            ctx->stranger = true;
        } else {
            countStranger(p.remoteAddr());
        }
        return {recordAnswerText("nouser", nullptr, nullptr), "", false};
    }
    authorize(tx, p, uid, ctx, now);
    int64_t before = player->dou1;
    Outcome out = op(tx, *player, now);
    // A refused operation loses its changes to the Player, but what it wrote through tx stays.
    // Operations must therefore finish their checks before they write.
    if (ctx && out.result == "ok") {
        tx.savePlayer(*player);
        recordChange(tx, *ctx, *player, before, kind);
    }
    // Read again after op, so the answer shows a day just signed or a box just opened.
    SignCalendar cal = signCalendar(tx.signedDays(player->id), clock_.dayOf(now));
    Answer answer = answerWith(out.result, &*player, &cal, out.prizeSlot, ctx);
    if (!out.why.empty()) {
        // One more field of the object: the record reads the same, and the reason is plain.
        for (std::string* text : {&answer.text, &answer.kept}) {
            if (text->empty()) continue;
            // Takes off the closing brace so the field can be added: {"result":"x"} becomes
            // {"result":"x","why":"..."}. The kept text gets the same field, so a repeat reads
            // alike.
            text->pop_back();
            *text += ",\"why\":" + answerText(out.why) + "}";
        }
    }
    return answer;
}

Pending Handlers::withPlayer(const Params& p, std::string uid, std::string kind, PlayerOp op) {
    auto run = [this, p, uid, kind = std::move(kind), op = std::move(op)](Tx& tx,
                                                                          GrantContext& ctx) {
        return onPlayer(tx, p, uid, kind, op, &ctx, ctx.now);
    };
    return grant(p, std::move(uid), std::move(run));
}

bool Handlers::known(const std::string& uid) {
    bool found = false;
    store_.transact(Mode::READ, [&](Tx& tx) { found = tx.findPlayer(uid).has_value(); });
    return found;
}

// Registers a uid or lets a known one back in, then settles a stake still owed. The id, session
// and player steps run in one job, so a refusal by admit leaves no new player behind.
Pending Handlers::regedit(const Params& p) {
    std::string uid = p.uid();
    // A stake the client still owes from an abandoned match; anything else is not the
    // client's to decide.
    std::optional<int64_t> owed;
    if (auto num = p.raw("tempDouNum")) {
        auto n = parseInteger(*num);
        auto type = p.raw("tempDouType");
        // Takes -3000 to -1 only: "-500" is a stake owed, while "500" or "-3001" is logged and the
        // registration goes on without it.
        if (n && type == "dou1" && *n >= TEMP_DOU_MIN && *n < 0) {
            owed = *n;
        } else {
            logLine("regedit: ignored tempDouNum \"" + logSafe(*num, 24) + "\" of type \"" +
                    logSafe(type.value_or(""), 16) + "\"");
        }
    }
    // A new registration is charged before it is queued: the writer only writes.
    if (!known(uid)) countStranger(p.remoteAddr());
    return grant(p, uid, [this, p, uid, owed](Tx& tx, GrantContext& ctx) -> Answer {
        // Looked up again inside the job, since another request may have registered uid after the
        // check above.
        auto found = tx.findPlayer(uid);
        admit(tx, p, uid, !found, ctx);
        Player player = found ? *found : tx.createPlayer(newPlayer(uid, ctx.now));
        // Starting from 0 puts the opening 2000 beans in the ledger, so the player's rows add up
        // to the balance.
        if (!found) recordChange(tx, ctx, player, 0, "register");
        // A match begun on the server was charged then: the stake the client still holds for
        // it is the same one, and the abandoned match is over.
        if (owed && tx.findMatch(player.id)) {
            tx.endMatch(player.id);
        } else if (owed) {
            int64_t before = player.dou1;
            // The balance stops at zero. A player with 300 beans who owes 500 ends at 0, and the
            // ledger shows -300, what was really taken.
            player.dou1 = std::max<int64_t>(0, player.dou1 + *owed);
            tx.savePlayer(player);
            recordChange(tx, ctx, player, before, "stake");
        }
        SignCalendar cal = signCalendar(tx.signedDays(player.id), clock_.dayOf(ctx.now));
        return answerWith("ok", &player, &cal, -1, &ctx);
    });
}

// Gives the player's record without changing the store. With a cache, a text is found by uid,
// token hash and day; the day belongs to the key because the calendar in the text changes at
// midnight.
std::string Handlers::readRecord(const Params& p) {
    std::string uid = p.uid();
    if (!cache_) {
        std::string text;
        store_.transact(Mode::READ, [&](Tx& tx) {
            text = onPlayer(
                       tx, p, uid, "", [](Tx&, Player&, int64_t) { return Outcome{}; }, nullptr,
                       clock_.now())
                       .text;
        });
        return text;
    }
    // A kept answer goes only to a token the store has accepted for uid.
    std::optional<std::string> token = p.bearerToken();
    std::string tokenHash = token ? hashToken(*token) : std::string();
    int64_t now = clock_.now();
    int64_t day = clock_.dayOf(now);
    if (token) {
        if (auto kept = cache_->find(uid, tokenHash, day)) return *kept;
    }
    // Drawn before the store is read. settle may forget uid's reads in the meantime, and a ticket
    // drawn afterwards could not show that the text is already out of date.
    uint64_t ticket = cache_->ticket(uid);
    std::string text;
    bool keep = false;
    store_.transact(Mode::READ, [&](Tx& tx) {
        auto player = tx.findPlayer(uid);
        if (!player) {
            countStranger(p.remoteAddr());
            text = recordAnswerText("nouser", nullptr, nullptr);
            return;
        }
        authorize(tx, p, uid, nullptr, now);
        SignCalendar cal = signCalendar(tx.signedDays(player->id), day);
        text = recordAnswerText("ok", &*player, &cal);
        // Reached only after authorize accepted the token, so neither a "nouser" answer nor a
        // refusal is put in the cache.
        keep = true;
    });
    if (keep) cache_->put(uid, ticket, tokenHash, day, text);
    return text;
}

// The three reads below give the same full record and so share one kept text.
std::string Handlers::userinfo(const Params& p) {
    return readRecord(p);
}
std::string Handlers::appUserinfo(const Params& p) {
    return readRecord(p);
}
std::string Handlers::signinfo(const Params& p) {
    return readRecord(p);
}

Pending Handlers::signday(const Params& p) {
    std::string uid = p.uid();
    bool video = p.flag("video");
    return withPlayer(p, uid, "signday", [this, video](Tx& tx, Player& player, int64_t now) {
        int64_t today = clock_.dayOf(now);
        SignCalendar cal = signCalendar(tx.signedDays(player.id), today);
        // Tested before takeVideo, so a second sign-in on the same day does not use up a video.
        if (cal.signedToday) return Outcome{"signed"};
        if (video && !takeVideo(tx, player, now)) return Outcome{"limit"};
        // The finished cycle's days must go before the new day 1 is saved, or the two cycles would
        // mix.
        if (cal.cycleEnded) tx.clearSignedDays(player.id);
        int day = cal.todayEntry;
        // Day 3 pays 300 beans, or 300 * 5 = 1500 after a video.
        credit(player, SIGN_REWARD[day - 1] * (video ? SIGN_VIDEO_FACTOR : 1));
        tx.saveSignedDay(player.id, {day, today, false});
        return Outcome{};
    });
}

Pending Handlers::signadd(const Params& p) {
    std::string uid = p.uid();
    int day = static_cast<int>(p.integer("add", 1, SIGN_DAYS));
    return withPlayer(p, uid, "signadd", [this, day](Tx& tx, Player& player, int64_t now) {
        SignCalendar cal = signCalendar(tx.signedDays(player.id), clock_.dayOf(now));
        const SignedDay* d = cal.find(day);
        // "locked" covers both a day without a box and a box day not yet signed; "signed" below
        // means the box was already opened.
        if (!hasSignBox(day) || !d) return Outcome{"locked"};
        if (d->boxOpened) return Outcome{"signed"};
        SignedDay opened = *d;
        opened.boxOpened = true;
        // Pays on the plain reward, whether or not the sign-in used a video: day 5 gives 500 * 2 =
        // 1000.
        credit(player, SIGN_REWARD[day - 1] * SIGN_BOX_FACTOR);
        tx.saveSignedDay(player.id, opened);
        return Outcome{};
    });
}

Pending Handlers::spininfo(const Params& p) {
    std::string uid = p.uid();
    bool video = p.flag("video");
    bool spin = p.flag("prize");
    // Without the prize flag this is a plain read, answered at once without a job.
    if (!spin) return {.answer = readRecord(p)};
    return withPlayer(p, uid, "spin", [this, video](Tx& tx, Player& player, int64_t now) {
        if (video) {
            int64_t today = clock_.dayOf(now);
            // The order matters: takeVideo counts the video, so the free spin limit is tested
            // first and a spin refused by it costs no video.
            if (tx.dailyCount(player.id, today, "spin") >= settings_.caps.freeSpins ||
                !takeVideo(tx, player, now))
                return Outcome{"limit"};
            tx.bumpDailyCount(player.id, today, "spin");
        } else {
            if (player.dou1 < SPIN_PRICE) return Outcome{"nobeans"};
            player.dou1 -= SPIN_PRICE;
        }
        // The slot runs from 0 to 7 and indexes SPIN_REWARD directly: slot 6 pays 2000. It is also
        // sent back as the prize.
        int slot = drawSpinSlot(threadRng());
        credit(player, SPIN_REWARD[slot]);
        return Outcome{"ok", slot};
    });
}

Pending Handlers::offlineinfo(const Params& p) {
    std::string uid = p.uid();
    int64_t num = p.integer("num", 0, MAX_CLAIM);
    bool video = p.flag("video");
    return withPlayer(p, uid, "offline", [this, num, video](Tx& tx, Player& player, int64_t now) {
        if (video && !takeVideo(tx, player, now)) return Outcome{"limit"};
        // Whole beans only, and none if the clock stands before offlineAt: 807 seconds away make
        // 100.
        int64_t earned = std::max<int64_t>(0, now - player.offlineAt) / OFFLINE_SECONDS_PER_BEAN;
        // The smallest of claim, cap and earnings counts, and a video triples it afterwards. After
        // 800 seconds a claim of 400 pays 100, or 300 with a video; the most possible is 1500.
        int64_t grant = std::min({num, OFFLINE_MAX, earned});
        credit(player, grant * (video ? OFFLINE_VIDEO_FACTOR : 1));
        // The count restarts even when less was claimed than earned, so the rest cannot be claimed
        // later.
        player.offlineAt = now;
        return Outcome{};
    });
}

// Does its own lookup and session check instead of using withPlayer, because onPlayer would save
// the player and read the calendar after the removal.
Pending Handlers::userout(const Params& p) {
    std::string uid = p.uid();
    return grant(p, uid, [this, p, uid](Tx& tx, GrantContext& ctx) -> Answer {
        auto player = tx.findPlayer(uid);
        if (!player) {
            ctx.stranger = true;
            return {recordAnswerText("nouser", nullptr, nullptr), "", false};
        }
        authorize(tx, p, uid, &ctx, ctx.now);
        ctx.token.reset();  // every session of the player ends here
        tx.deleteSessions(uid);
        // The ledger of a removed player closes at nothing.
        int64_t balance = player->dou1;
        player->dou1 = 0;
        // Written while the player still exists: a balance of 1200 closes with a row of -1200.
        recordChange(tx, ctx, *player, balance, "userout");
        tx.deletePlayer(player->id);
        return {recordAnswerText("ok", nullptr, nullptr)};
    });
}

Pending Handlers::userreport(const Params& p) {
    Event e;
    e.tempid = p.text("tempid", MAX_TAG);
    e.name = p.text("event_name", 64);
    e.paras = p.optionalText("event_paras", MAX_EVENT_TEXT).value_or("");
    e.paras2 = p.optionalText("event_paras2", MAX_EVENT_TEXT).value_or("");
    e.from = p.optionalText("from", MAX_TAG).value_or("");
    e.version = p.optionalText("version", MAX_TAG).value_or("");
    if (e.tempid.empty() || e.name.empty()) throw BadRequest("tempid and event_name must be set");
    // Only a player writes reports, at a player's pace; both are checked before the writer.
    const std::string& addr = p.remoteAddr();
    // Comes before the token lookup, so an address over its pace costs no store read.
    if (!reportsPerAddress_.take(addr)) throw HttpError(429, "too many reports from this address");
    std::optional<std::string> owner;
    if (auto token = p.bearerToken()) {
        int64_t since = sessionsSince(clock_.now());
        store_.transact(Mode::READ,
                        [&](Tx& tx) { owner = tx.sessionOwner(hashToken(*token), since); });
    }
    if (!owner) {
        countStranger(addr);
        throw HttpError(401, "a valid session token is needed to report events");
    }
    if (!reportsPerPlayer_.take(*owner)) throw HttpError(429, "too many reports from this player");
    // This job does not go through grant, so a report sent twice is stored twice. It is mutable
    // because the event's time is set only when the job runs.
    return {.job = [e](Tx& tx, GrantContext& ctx) mutable {
        e.at = ctx.now;
        tx.addEvent(e);
        return answerText({{"result", "ok"}});
    }};
}

// Exchanges a login code for a session. The code is verified before anything is queued, and an
// invalid one gets "fail" without a job.
Pending Handlers::sessionKey(const Params& p) {
    std::string code = p.text("code", 4096);
    int64_t now = clock_.now();
    auto who = identity_.verify(code, now);
    std::string fail = answerText({{"result", "fail"}});
    if (!who) return {.answer = fail};
    return {.job =
                [who = *who, now, fail](Tx& tx, GrantContext&) {
                    // Uses the code up in the same transaction that opens the session, so a code
                    // yields one session at most.
                    if (!tx.consumeLoginCode(who.signature, now)) return fail;
                    // A verified login opens a session for its account, new or not.
                    std::string token = newSessionToken();
                    tx.addSession(who.unionid, hashToken(token), now);
                    return answerText({{"result", "ok"},
                                       {"token", token},
                                       {"content",
                                        {{"unionid", who.unionid},
                                         {"nickname", who.nickname},
                                         {"headimgurl", who.headimgurl}}}});
                },
            .uid = who->unionid};
}

Pending Handlers::oauthReg(const Params& p) {
    std::string uid = p.uid("unionid");
    std::string nickname = p.text("nickname", MAX_NICKNAME);
    std::string headimgurl = p.text("headimgurl", MAX_URL);
    for (const char* tag : {"from", "channel", "version", "imei", "oaid"}) {
        p.optionalText(tag, MAX_TAG);
    }
    // Like regedit, but it settles no stake and writes the given name and picture over those of a
    // known player too.
    auto op = [this, p, uid, nickname, headimgurl](Tx& tx, GrantContext& ctx) -> Answer {
        auto found = tx.findPlayer(uid);
        admit(tx, p, uid, !found, ctx);
        Player player = found ? *found : tx.createPlayer(newPlayer(uid, ctx.now));
        if (!found) recordChange(tx, ctx, player, 0, "register");
        player.nickname = nickname;
        player.headimgurl = headimgurl;
        tx.savePlayer(player);
        SignCalendar cal = signCalendar(tx.signedDays(player.id), clock_.dayOf(ctx.now));
        return answerWith("ok", &player, &cal, -1, &ctx);
    };
    if (!known(uid)) countStranger(p.remoteAddr());
    return grant(p, uid, op);
}

}  // namespace xqs
