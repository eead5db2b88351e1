#pragma once
// One handler per endpoint of the game protocol. A handler reads its parameters through Params
// (which rejects client mistakes with BadRequest) and runs one store transaction, whose JSON
// answer's text it returns. A read runs at once; a grant handler returns its transaction as a
// job for the store's writer, and the answer comes when the job is durable (Handlers::settle).
// Refusals are answers too: a record whose "result" names the reason.

#include <exception>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "server/clock.h"
#include "server/game_rules.h"
#include "server/identity.h"
#include "server/params.h"
#include "server/record_cache.h"
#include "server/session.h"
#include "server/store/store.h"

namespace xqs {

class StaticFiles;

// A grant's transaction, made by its handler once the request's parameters are checked: it
// returns the answer's text. It may read the Params it was made from (their request outlives
// it) but nothing else of the handler's frame, and it may be run more than once (a lost race).
using GrantJob = std::function<std::string(Tx&)>;

// What a grant handler leaves to do: a job for the writer, or the whole answer when there is
// nothing to write (a plain read on the same path, a refused login code).
struct Pending {
    GrantJob job = nullptr;  // none: answer is the whole answer
    std::string answer = {};
    std::string uid = {};  // the player the job writes, whose kept reads it makes stale
};

// Hears a grant's answer text once it is durable, or (error set) why nothing was stored.
using Settled = std::function<void(std::string text, std::exception_ptr error)>;

class Handlers {
public:
    // cache: where reads keep their answers, or null to read every record from the store.
    Handlers(Store& store, const Clock& clock, const IdentityProvider& identity,
             AddressLimiter& strangers, RecordCache* cache = nullptr)
        : store_(store), clock_(clock), identity_(identity), strangers_(strangers), cache_(cache) {}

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
    };
    using PlayerOp = std::function<Outcome(Tx&, Player&, int64_t now)>;
    // A grant's answer text, and whether it is kept for its request id; the kept text is the
    // answer without a token when one is handed out (kept empty: the text itself).
    struct Answer {
        std::string text;
        std::string kept = {};
        bool keep = true;
    };
    using GrantOp = std::function<Answer(Tx&, int64_t now)>;

    // Runs op on the player of uid in tx and answers with the whole record; the player is
    // saved, and a change of its balance written to the ledger as kind, when op says "ok" in a
    // GRANT. An unknown uid answers "nouser".
    Answer onPlayer(Tx& tx, const Params& p, const std::string& uid, Store::Mode mode,
                    const std::string& kind, const PlayerOp& op, int64_t now);
    // onPlayer as a grant's job.
    Pending withPlayer(const Params& p, std::string uid, std::string kind, PlayerOp op);
    // The job of one GRANT transaction for uid. A request id seen before for uid answers the
    // answer kept for it and runs nothing; a new one keeps op's answer with it.
    Pending grant(const Params& p, std::string uid, GrantOp op);
    std::string readRecord(const Params& p);

    // Refuses (401) a request for uid without one of its session tokens.
    void authorize(Tx& tx, const Params& p, const std::string& uid);
    // For a registration: a new uid, or an old one without sessions, gets its first token in
    // token; an old one with sessions needs one of them.
    void admit(Tx& tx, const Params& p, const std::string& uid, bool isNew, int64_t now,
               std::optional<std::string>& token);
    // The record answer of a registration, with its new token if one was handed out.
    Answer registered(const Player& player, const SignCalendar& cal,
                      const std::optional<std::string>& token);
    // Unknown uids and new registrations count against the peer's allowance (429 past it).
    void countStranger(const Params& p);

    Store& store_;
    const Clock& clock_;
    const IdentityProvider& identity_;
    AddressLimiter& strangers_;
    RecordCache* cache_;
    const StaticFiles* webFiles_ = nullptr;
};

}  // namespace xqs
