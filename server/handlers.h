#pragma once
// One handler per endpoint of the game protocol. A handler reads its parameters through Params
// (which rejects client mistakes with BadRequest), runs one store transaction, and returns the
// JSON answer. Refusals are answers too: a record whose "result" names the reason.

#include <nlohmann/json.hpp>

#include "server/clock.h"
#include "server/identity.h"
#include "server/params.h"
#include "server/session.h"
#include "server/store/store.h"

namespace xqs {

class Handlers {
public:
    Handlers(Store& store, const Clock& clock, const IdentityProvider& identity,
             AddressLimiter& strangers)
        : store_(store), clock_(clock), identity_(identity), strangers_(strangers) {}

    nlohmann::json regedit(const Params& p);
    nlohmann::json userinfo(const Params& p);
    nlohmann::json appUserinfo(const Params& p);
    nlohmann::json signinfo(const Params& p);
    nlohmann::json signday(const Params& p);
    nlohmann::json signadd(const Params& p);
    nlohmann::json spininfo(const Params& p);
    nlohmann::json offlineinfo(const Params& p);
    nlohmann::json useraction(const Params& p);
    nlohmann::json userout(const Params& p);
    nlohmann::json userreport(const Params& p);
    nlohmann::json sessionKey(const Params& p);
    nlohmann::json oauthReg(const Params& p);

private:
    // What a player operation decided: "ok" or the reason of a refusal, and the won slot.
    struct Outcome {
        std::string result = "ok";
        int prizeSlot = -1;
    };
    using PlayerOp = std::function<Outcome(Tx&, Player&, int64_t now)>;
    using GrantOp = std::function<nlohmann::json(Tx&, int64_t now)>;

    // Runs op on the player of uid in one transaction and answers with the whole record; the
    // player is saved, and a change of its balance written to the ledger as kind, when op says
    // "ok" in a GRANT. An unknown uid answers "nouser".
    nlohmann::json withPlayer(const Params& p, const std::string& uid, Store::Mode mode,
                              const std::string& kind, const PlayerOp& op);
    // One GRANT transaction for uid. A request id seen before for uid answers the answer kept
    // for it and runs nothing; a new one keeps op's answer with it.
    nlohmann::json grant(const Params& p, const std::string& uid, const GrantOp& op);
    nlohmann::json readRecord(const Params& p);

    // Refuses (401) a request for uid without one of its session tokens.
    void authorize(Tx& tx, const Params& p, const std::string& uid);
    // For a registration: a new uid, or an old one without sessions, gets its first token in
    // answer["token"]; an old one with sessions needs one of them.
    void admit(Tx& tx, const Params& p, const std::string& uid, bool isNew, int64_t now,
               nlohmann::json& answer);
    // Unknown uids and new registrations count against the peer's allowance (429 past it).
    void countStranger(const Params& p);

    Store& store_;
    const Clock& clock_;
    const IdentityProvider& identity_;
    AddressLimiter& strangers_;
};

}  // namespace xqs
