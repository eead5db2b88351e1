#pragma once
// One handler per endpoint of the game protocol. A handler reads its parameters through Params
// (which rejects client mistakes with BadRequest) and runs one store transaction, whose JSON
// answer's text it returns. A read runs at once; a grant handler returns its transaction as a
// job for the store's writer, and the answer comes when the job is durable (Handlers::settle).
// Refusals are answers too: a record whose "result" names the reason.

#include <exception>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "server/clock.h"
#include "server/game_rules.h"
#include "server/identity.h"
#include "server/params.h"
#include "server/record_cache.h"
#include "server/replay.h"
#include "server/session.h"
#include "server/store/store.h"

namespace xqs {

// What one grant's transaction knows besides the store, handed from step to step: its time,
// the hash of the client's request id (for the ledger rows it writes; "" when none), the new
// session token its answer hands out, and whether it met a stranger (an unknown uid or a
// refused token), which counts against the sender's address.
struct GrantContext {
    int64_t now = 0;
    std::string requestId;
    std::optional<std::string> token;
    bool firstToken = false;  // token is a registration's first, which a retry may fetch again
    bool stranger = false;
};
class StaticFiles;

// A grant's transaction, made by its handler once the request's parameters are checked: it
// returns the answer's text. It may read the Params it was made from (their request outlives
// it) but nothing else of the handler's frame, and it may be run more than once (a lost race).
using GrantJob = std::function<std::string(Tx&, GrantContext&)>;

// What a grant handler leaves to do: a job for the writer, or the whole answer when there is
// nothing to write (a plain read on the same path, a refused login code).
struct Pending {
    GrantJob job = nullptr;  // none: answer is the whole answer
    std::string answer = {};
    std::string uid = {};   // the player the job writes, whose kept reads it makes stale
    std::string addr = {};  // the sender, charged when the job met a stranger
    // Work the job depends on that is too slow for an I/O thread and needs no store (the
    // replay of a claimed game): run first, off the I/O threads. What it throws is the answer.
    std::function<void()> before = nullptr;
};

// The handlers' settings: how long a session lives unused, the allowance of event reports
// (per player; an address has ten times as many), and what one player may claim a day.
struct HandlerSettings {
    int64_t sessionIdleSeconds = 30 * 86400;
    double reportBurst = 30;
    double reportPerMinute = 10;
    DailyCaps caps;
};

// Hears a grant's answer text once it is durable, or (error set) why nothing was stored.
using Settled = std::function<void(std::string text, std::exception_ptr error)>;

class Handlers {
public:
    // cache: where reads keep their answers, or null to read every record from the store.
    Handlers(Store& store, const Clock& clock, const IdentityProvider& identity,
             RateLimiter& strangers, RecordCache* cache = nullptr, HandlerSettings settings = {})
        : store_(store),
          clock_(clock),
          identity_(identity),
          strangers_(strangers),
          cache_(cache),
          settings_(settings),
          reportsPerPlayer_(settings.reportBurst, settings.reportPerMinute),
          reportsPerAddress_(10 * settings.reportBurst, 10 * settings.reportPerMinute),
          replays_(std::make_unique<ReplayQueue>()) {}

    // Reads.
    std::string userinfo(const Params& p);
    std::string appUserinfo(const Params& p);
    std::string signinfo(const Params& p);

    // Grants.
    Pending regedit(const Params& p);
    Pending signday(const Params& p);
    Pending signadd(const Params& p);
    Pending spininfo(const Params& p);
    Pending offlineinfo(const Params& p);
    Pending useraction(const Params& p);
    Pending userout(const Params& p);
    Pending userreport(const Params& p);
    Pending sessionKey(const Params& p);
    Pending oauthReg(const Params& p);

    // Runs a grant's job in the store without waiting for it; settled is called, on a thread
    // of the store's, once the job's changes are durable or rolled back.
    void settle(Pending pending, Settled settled);

    // The web build served beside the endpoints, or null for none.
    void serveWebFiles(const StaticFiles* files) { webFiles_ = files; }
    const StaticFiles* webFiles() const { return webFiles_; }

private:
    // What a player operation decided: "ok" or the reason of a refusal, and the won slot.
    struct Outcome {
        std::string result = "ok";
        int prizeSlot = -1;
        std::string why = {};  // said beside a refusal's result
    };
    using PlayerOp = std::function<Outcome(Tx&, Player&, int64_t now)>;
    // A grant's answer text, and whether it is kept for its request id; the kept text is the
    // answer without a token when one is handed out (kept empty: the text itself).
    struct Answer {
        std::string text;
        std::string kept = {};
        bool keep = true;
    };
    using GrantOp = std::function<Answer(Tx&, GrantContext&)>;

    // Runs op on the player of uid in tx and answers with the whole record; the player is
    // saved, and a change of its balance written to the ledger as kind, when op says "ok" in a
    // GRANT (ctx set). An unknown uid answers "nouser".
    Answer onPlayer(Tx& tx, const Params& p, const std::string& uid, const std::string& kind,
                    const PlayerOp& op, GrantContext* ctx, int64_t now);
    // onPlayer as a grant's job.
    Pending withPlayer(const Params& p, std::string uid, std::string kind, PlayerOp op);
    // The job of one GRANT transaction for uid. A request id seen before for uid answers the
    // answer kept for it and runs nothing; a new one keeps op's answer with it.
    Pending grant(const Params& p, std::string uid, GrantOp op);
    std::string readRecord(const Params& p);
    // Whether uid has a record, read outside the writer.
    bool known(const std::string& uid);

    // Refuses (401) a request for uid without one of its live session tokens. In a grant
    // (ctx set) a token past half its life is replaced: the answer hands out a new one.
    void authorize(Tx& tx, const Params& p, const std::string& uid, GrantContext* ctx, int64_t now);
    // For a registration: a new uid, or an old one without live sessions (and with the device
    // proof it was registered with, if it had one), gets its first token in ctx; an old one
    // with sessions needs one of them.
    void admit(Tx& tx, const Params& p, const std::string& uid, bool isNew, GrantContext& ctx);
    // The record answer of a player, with the new token of ctx if one is handed out.
    Answer answerWith(const std::string& result, const Player* player, const SignCalendar* cal,
                      int prizeSlot, const GrantContext* ctx);
    // Unknown uids, refused tokens and new registrations count against the peer's allowance
    // (429 past it).
    void countStranger(const std::string& addr);
    int64_t sessionsSince(int64_t now) const { return now - settings_.sessionIdleSeconds; }
    // Counts a rewarded video of the player's today; false (nothing counted) at the day's cap.
    bool takeVideo(Tx& tx, const Player& player, int64_t now);

    Store& store_;
    const Clock& clock_;
    const IdentityProvider& identity_;
    RateLimiter& strangers_;
    RecordCache* cache_;
    const HandlerSettings settings_;
    RateLimiter reportsPerPlayer_;
    RateLimiter reportsPerAddress_;
    const StaticFiles* webFiles_ = nullptr;
    // Last, so that it finishes its replays while everything they use is still there.
    std::unique_ptr<ReplayQueue> replays_;
};

}  // namespace xqs
