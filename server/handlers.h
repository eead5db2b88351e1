#pragma once
// One handler per endpoint of the game protocol. A handler reads its parameters through Params
// (which rejects client mistakes with BadRequest), runs one store transaction, and returns the
// JSON answer's text. Refusals are answers too: a record whose "result" names the reason.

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

class Handlers {
public:
    // cache: where reads keep their answers, or null to read every record from the store.
    Handlers(Store& store, const Clock& clock, const IdentityProvider& identity,
             AddressLimiter& strangers, RecordCache* cache = nullptr)
        : store_(store), clock_(clock), identity_(identity), strangers_(strangers), cache_(cache) {}

    std::string regedit(const Params& p);
    std::string userinfo(const Params& p);
    std::string appUserinfo(const Params& p);
    std::string signinfo(const Params& p);
    std::string signday(const Params& p);
    std::string signadd(const Params& p);
    std::string spininfo(const Params& p);
    std::string offlineinfo(const Params& p);
    std::string useraction(const Params& p);
    std::string userout(const Params& p);
    std::string userreport(const Params& p);
    std::string sessionKey(const Params& p);
    std::string oauthReg(const Params& p);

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
        std::string kept;
        bool keep = true;
    };
    using GrantOp = std::function<Answer(Tx&, int64_t now)>;

    // Runs op on the player of uid in one transaction and answers with the whole record; the
    // player is saved, and a change of its balance written to the ledger as kind, when op says
    // "ok" in a GRANT. An unknown uid answers "nouser".
    std::string withPlayer(const Params& p, const std::string& uid, Store::Mode mode,
                           const std::string& kind, const PlayerOp& op);
    // One GRANT transaction for uid. A request id seen before for uid answers the answer kept
    // for it and runs nothing; a new one keeps op's answer with it. Reads kept for uid are
    // forgotten before it returns.
    std::string grant(const Params& p, const std::string& uid, const GrantOp& op);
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
};

}  // namespace xqs
