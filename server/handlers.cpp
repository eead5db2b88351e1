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
constexpr int64_t MAX_CLAIM = 1'000'000'000;

void credit(Player& p, int64_t amount) {
    p.dou1 += amount;
}

Player newPlayer(const std::string& uid, int64_t now) {
    Player p;
    p.uid = uid;
    p.nickname = "棋友" + utf8Tail(uid, 4);
    p.headimgurl = std::to_string(std::uniform_int_distribution<int>(1, 20)(threadRng()));
    p.dou1 = NEW_PLAYER_DOU1;
    p.canju = 1;
    p.offlineAt = now;
    return p;
}

}  // namespace

// The request id of the answer being built, for the ledger rows it writes; and whether that
// answer hands out a new session token.
thread_local std::string currentRequestId;
thread_local bool currentIssuesToken = false;

void Handlers::authorize(Tx& tx, const Params& p, const std::string& uid) {
    auto token = p.bearerToken();
    if (!token || tx.checkSession(uid, hashToken(*token)) != SessionCheck::VALID)
        throw HttpError(401, "a valid session token is needed for this uid");
}

void Handlers::countStranger(const Params& p) {
    if (!strangers_.take(p.remoteAddr()))
        throw HttpError(429, "too many registrations or unknown uids from this address");
}

bool Handlers::takeVideo(Tx& tx, const Player& player, int64_t now) {
    int64_t today = clock_.dayOf(now);
    if (tx.dailyCount(player.id, today, "video") >= caps_.videos) return false;
    tx.bumpDailyCount(player.id, today, "video");
    return true;
}

void Handlers::admit(Tx& tx, const Params& p, const std::string& uid, bool isNew, int64_t now,
                     std::optional<std::string>& token) {
    if (!isNew && tx.checkSession(uid, "") != SessionCheck::NO_SESSIONS) {
        authorize(tx, p, uid);
        return;
    }
    token = newSessionToken();
    tx.addSession(uid, hashToken(*token), now);
    currentIssuesToken = true;
}

Handlers::Answer Handlers::registered(const Player& player, const SignCalendar& cal,
                                      const std::optional<std::string>& token) {
    // The token itself is never kept.
    if (!token) return {recordAnswerText("ok", &player, &cal)};
    return {recordAnswerText("ok", &player, &cal, -1, &*token),
            recordAnswerText("ok", &player, &cal)};
}

void Handlers::settle(Pending pending, Settled settled) {
    if (pending.before) {
        std::function<void()> before = std::move(pending.before);
        pending.before = nullptr;
        std::string owner = pending.uid;
        auto posted = replays_->post(owner, [this, before, pending, settled]() mutable {
            try {
                before();
            } catch (...) {
                settled(std::string(), std::current_exception());
                return;
            }
            settle(std::move(pending), std::move(settled));
        });
        if (posted == ReplayQueue::Posted::FULL)
            settled(std::string(), std::make_exception_ptr(HttpError(
                                       503, "too many games are being checked; try again")));
        if (posted == ReplayQueue::Posted::OWNER_WAITING)
            settled(std::string(), std::make_exception_ptr(HttpError(
                                       429, "a game of this player is being checked already")));
        return;
    }
    // The text is made in the writer and read by the callback, which runs after it.
    auto text = std::make_shared<std::string>();
    store_.grant([job = std::move(pending.job), text](Tx& tx) { *text = job(tx); },
                 [this, uid = std::move(pending.uid), settled = std::move(settled),
                  text](std::exception_ptr error) {
                     // Committed or not, the player's kept reads go before the answer leaves.
                     if (cache_ && !uid.empty()) cache_->forget(uid);
                     settled(error ? std::string() : std::move(*text), error);
                 });
}

Pending Handlers::grant(const Params& p, std::string uid, GrantOp op) {
    std::optional<std::string> rid = p.requestId();
    return {.job = [this, p, uid, rid = std::move(rid), op = std::move(op)](Tx& tx) -> std::string {
                int64_t now = clock_.now();
                if (rid) {
                    if (auto kept = tx.findAnswer(uid, *rid)) {
                        if (kept->issuedToken) {
                            // Only the sender of the registration knows its id: the lost token is
                            // replaced by a new one.
                            json answer = json::parse(kept->body);
                            std::string token = newSessionToken();
                            tx.addSession(uid, hashToken(token), now);
                            answer["token"] = token;
                            return answerText(answer);
                        }
                        authorize(tx, p, uid);
                        return std::move(kept->body);
                    }
                }
                currentRequestId = rid.value_or("");
                currentIssuesToken = false;
                Answer answer = op(tx, now);
                currentRequestId.clear();
                if (rid && answer.keep) {
                    tx.saveAnswer(
                        uid, *rid,
                        {answer.kept.empty() ? answer.text : answer.kept, currentIssuesToken}, now);
                }
                return std::move(answer.text);
            },
            .uid = std::move(uid)};
}

namespace {

void recordChange(Tx& tx, const Player& p, int64_t before, const std::string& kind, int64_t now) {
    if (p.dou1 != before) tx.addLedger(p.id, kind, p.dou1 - before, currentRequestId, now);
}

}  // namespace

Handlers::Answer Handlers::onPlayer(Tx& tx, const Params& p, const std::string& uid, Mode mode,
                                    const std::string& kind, const PlayerOp& op, int64_t now) {
    auto player = tx.findPlayer(uid);
    if (!player) {
        countStranger(p);
        return {recordAnswerText("nouser", nullptr, nullptr), "", false};
    }
    authorize(tx, p, uid);
    int64_t before = player->dou1;
    Outcome out = op(tx, *player, now);
    if (mode == Mode::GRANT && out.result == "ok") {
        tx.savePlayer(*player);
        recordChange(tx, *player, before, kind, now);
    }
    SignCalendar cal = signCalendar(tx.signedDays(player->id), clock_.dayOf(now));
    std::string text = recordAnswerText(out.result, &*player, &cal, out.prizeSlot);
    if (!out.why.empty()) {
        // One more field of the object: the record reads the same, and the reason is plain.
        text.pop_back();
        text += ",\"why\":" + answerText(out.why) + "}";
    }
    return {std::move(text)};
}

Pending Handlers::withPlayer(const Params& p, std::string uid, std::string kind, PlayerOp op) {
    auto run = [this, p, uid, kind = std::move(kind), op = std::move(op)](Tx& tx, int64_t now) {
        return onPlayer(tx, p, uid, Mode::GRANT, kind, op, now);
    };
    return grant(p, std::move(uid), std::move(run));
}

Pending Handlers::regedit(const Params& p) {
    std::string uid = p.uid();
    // A stake the client still owes from an abandoned match; anything else is not the
    // client's to decide.
    std::optional<int64_t> owed;
    if (auto num = p.raw("tempDouNum")) {
        auto n = parseInteger(*num);
        auto type = p.raw("tempDouType");
        if (n && type == "dou1" && *n >= TEMP_DOU_MIN && *n < 0) {
            owed = *n;
        } else {
            logLine("regedit: ignored tempDouNum \"" + logSafe(*num, 24) + "\" of type \"" +
                    logSafe(type.value_or(""), 16) + "\"");
        }
    }
    return grant(p, uid, [this, p, uid, owed](Tx& tx, int64_t now) -> Answer {
        auto found = tx.findPlayer(uid);
        if (!found) countStranger(p);
        std::optional<std::string> token;
        admit(tx, p, uid, !found, now, token);
        Player player = found ? *found : tx.createPlayer(newPlayer(uid, now));
        if (!found) recordChange(tx, player, 0, "register", now);
        // A match begun on the server was charged then: the stake the client still holds for
        // it is the same one, and the abandoned match is over.
        if (owed && tx.findMatch(player.id)) {
            tx.endMatch(player.id);
        } else if (owed) {
            int64_t before = player.dou1;
            player.dou1 = std::max<int64_t>(0, player.dou1 + *owed);
            tx.savePlayer(player);
            recordChange(tx, player, before, "stake", now);
        }
        SignCalendar cal = signCalendar(tx.signedDays(player.id), clock_.dayOf(now));
        return registered(player, cal, token);
    });
}

std::string Handlers::readRecord(const Params& p) {
    std::string uid = p.uid();
    if (!cache_) {
        std::string text;
        store_.transact(Mode::READ, [&](Tx& tx) {
            text = onPlayer(
                       tx, p, uid, Mode::READ, "", [](Tx&, Player&, int64_t) { return Outcome{}; },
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
    uint64_t ticket = cache_->ticket(uid);
    std::string text;
    bool keep = false;
    store_.transact(Mode::READ, [&](Tx& tx) {
        auto player = tx.findPlayer(uid);
        if (!player) {
            countStranger(p);
            text = recordAnswerText("nouser", nullptr, nullptr);
            return;
        }
        authorize(tx, p, uid);
        SignCalendar cal = signCalendar(tx.signedDays(player->id), day);
        text = recordAnswerText("ok", &*player, &cal);
        keep = true;
    });
    if (keep) cache_->put(uid, ticket, tokenHash, day, text);
    return text;
}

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
        if (cal.signedToday) return Outcome{"signed"};
        if (video && !takeVideo(tx, player, now)) return Outcome{"limit"};
        if (cal.cycleEnded) tx.clearSignedDays(player.id);
        int day = cal.todayEntry;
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
        if (!hasSignBox(day) || !d) return Outcome{"locked"};
        if (d->boxOpened) return Outcome{"signed"};
        SignedDay opened = *d;
        opened.boxOpened = true;
        credit(player, SIGN_REWARD[day - 1] * SIGN_BOX_FACTOR);
        tx.saveSignedDay(player.id, opened);
        return Outcome{};
    });
}

Pending Handlers::spininfo(const Params& p) {
    std::string uid = p.uid();
    bool video = p.flag("video");
    bool spin = p.flag("prize");
    if (!spin) return {.answer = readRecord(p)};
    return withPlayer(p, uid, "spin", [this, video](Tx& tx, Player& player, int64_t now) {
        if (video) {
            int64_t today = clock_.dayOf(now);
            if (tx.dailyCount(player.id, today, "spin") >= caps_.freeSpins ||
                !takeVideo(tx, player, now))
                return Outcome{"limit"};
            tx.bumpDailyCount(player.id, today, "spin");
        } else {
            if (player.dou1 < SPIN_PRICE) return Outcome{"nobeans"};
            player.dou1 -= SPIN_PRICE;
        }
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
        int64_t earned = std::max<int64_t>(0, now - player.offlineAt) / OFFLINE_SECONDS_PER_BEAN;
        int64_t grant = std::min({num, OFFLINE_MAX, earned});
        credit(player, grant * (video ? OFFLINE_VIDEO_FACTOR : 1));
        player.offlineAt = now;
        return Outcome{};
    });
}

Pending Handlers::userout(const Params& p) {
    std::string uid = p.uid();
    return grant(p, uid, [this, p, uid](Tx& tx, int64_t now) -> Answer {
        auto player = tx.findPlayer(uid);
        if (!player) {
            countStranger(p);
            return {recordAnswerText("nouser", nullptr, nullptr), "", false};
        }
        authorize(tx, p, uid);
        tx.deleteSessions(uid);
        // The ledger of a removed player closes at nothing.
        int64_t balance = player->dou1;
        player->dou1 = 0;
        recordChange(tx, *player, balance, "userout", now);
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
    return {.job = [this, e](Tx& tx) mutable {
        e.at = clock_.now();
        tx.addEvent(e);
        return answerText({{"result", "ok"}});
    }};
}

Pending Handlers::sessionKey(const Params& p) {
    std::string code = p.text("code", 4096);
    int64_t now = clock_.now();
    auto who = identity_.verify(code, now);
    std::string fail = answerText({{"result", "fail"}});
    if (!who) return {.answer = fail};
    return {.job =
                [who = *who, now, fail](Tx& tx) {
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
    auto op = [this, p, uid, nickname, headimgurl](Tx& tx, int64_t now) -> Answer {
        auto found = tx.findPlayer(uid);
        if (!found) countStranger(p);
        std::optional<std::string> token;
        admit(tx, p, uid, !found, now, token);
        Player player = found ? *found : tx.createPlayer(newPlayer(uid, now));
        if (!found) recordChange(tx, player, 0, "register", now);
        player.nickname = nickname;
        player.headimgurl = headimgurl;
        tx.savePlayer(player);
        SignCalendar cal = signCalendar(tx.signedDays(player.id), clock_.dayOf(now));
        return registered(player, cal, token);
    };
    return grant(p, uid, op);
}

}  // namespace xqs
