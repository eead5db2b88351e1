/*
 * Reports a finished game, shows its result under a countdown and claims the reward. The
 * countdown's end or a tap leads to onButtonDone, which chooses the plain claim or the one after a
 * video; onClose sends it and onPayout takes the answer. isLoading and payout_ together bar a
 * second claim once one has been sent. A good answer opens the pop with the amount; a failed send
 * puts a notice in place of the buttons, from which a kept claim can be sent again.
 */
#include "table/panel_done.h"

#include "account/user_info.h"
#include "shell/app_context.h"
#include "shell/net_retry.h"
#include "table/table_services.h"

namespace xq {

namespace {

constexpr double kCountdownDelay = 0.2;
constexpr int kCountdownSteps = 8;
constexpr float kNoticeY = -1.8f;  // where the result's buttons stand
const char* const kRefused = "领取失败";

template <class T>
T argument(const Arguments* a, const char* key, T def) {
    if (!a) return def;
    auto it = a->find(key);
    if (it == a->end()) return def;
    // The pointer form of any_cast gives null for another type instead of throwing, so an argument
    // stored with the wrong type counts as missing. The match is exact: a const char* does not
    // pass for a std::string.
    const T* v = std::any_cast<T>(&it->second);
    return v ? *v : def;
}

}  // namespace

void PanelDone::handlers(HandlerTable& t) {
    t.on("onButtonDone", this, &PanelDone::onButtonDone);
    t.on("onButtonClose", this, &PanelDone::onButtonClose);
}

UserInfo& PanelDone::user() {
    return record();
}

int PanelDone::level() const {
    return context().exchange.Level;
}

void PanelDone::onStart(bool isAnimationDone) {
    // The work is done on the call with false; going on for true as well would report the result a
    // second time.
    if (isAnimationDone) return;
    // These come first because the report, the display and the later claim all read them. Without
    // arguments the result is a loss, with the exchange's number and an empty record.
    isWin_ = argument(GetArgument(), "isWin", false);
    num_ = argument(GetArgument(), "num", context().exchange.Num);
    record_ = argument(GetArgument(), "record", std::string());
    // The result is reported now: the stake charged at the ready screen is no longer pending.
    user().SaveDou(0, "dou1", true);
    node()->setPosition({0, 1, -4});
    onSend();
    onShowDone();
    Node* timeleft = node()->find("Content/timeleft");
    NodeRef self = node();
    // countdown_ holds first this delay and then the ticking timer, so stopCountdown cancels
    // whichever is pending.
    countdown_ = engine()->timers().after(node(), kCountdownDelay, [this, self, timeleft] {
        if (!self) return;
        countdown_ = engine()->timers().every(
            node(), 1,
            [this, self, timeleft] {
                if (!self) return;
                --n_;
                if (n_ >= 1) {
                    if (timeleft) timeleft->setSpriteName("_" + std::to_string(n_));
                    return;
                }
                stopCountdown();
                // onButtonDone chooses by the item's name, so passing the video button makes a
                // timeout take the video way. The button has the same name on the winning and the
                // losing side.
                onButtonDone(node()->find("Content/win/buttonClose_video"));
            },
            kCountdownSteps);
    });
}

void PanelDone::onSend() {
    // Nothing waits for this report, hence the empty callback; the reward is claimed by a separate
    // action in onClose.
    user().PostAction(
        node(), [](bool) {}, isWin_ ? "match_win" : "match_lose", "0", std::to_string(level()),
        true, record_);
}

void PanelDone::onShowDone() {
    auto& audio = context().audio;
    isWin_ ? audio.playWin(0) : audio.playLose(0);
    if (Node* n = node()->find(isWin_ ? "Content/win" : "Content/defeat")) n->setActive(true);
    if (Node* n = node()->find("Content/bg/num"))
        n->setTextValue(std::to_string(isWin_ ? num_ : -num_));
}

// At a timeout this runs twice, from the timer and again from onButtonDone, so it must bear
// repeating.
void PanelDone::stopCountdown() {
    countdown_.cancel();
    if (Node* t = node()->find("Content/timeleft")) t->setActive(false);
}

void PanelDone::onButtonDone(Node* item) {
    // payout_ stays set after a failed send, so a retry goes through SendResults and not through a
    // new claim here.
    if (isLoading || !payout_.empty()) return;
    context().audio.playButton(0);
    stopCountdown();
    // No item, or a button without "video" in its name, makes the plain claim.
    if (!item || item->name().find("video") == std::string::npos) {
        onClose("0");
        return;
    }
    PlayRewardVideo(*this, *options, [this] { onClose("1"); });
}

void PanelDone::onClose(const std::string& isVideo) {
    isLoading = true;
    NodeRef self = node();
    const bool video = isVideo == "1";
    // Called on every send that gets no answer, then once with the server's answer.
    payout_ = user().PostAction(
        node(),
        [this, self, video](bool ok) {
            if (self) onPayout(ok, video);
        },
        isWin_ ? "video_win" : "video_lose", isVideo, std::to_string(level()), true, record_);
}

Node* PanelDone::buttons() const {
    return node()->find(isWin_ ? "Content/win" : "Content/defeat");
}

// Can run several times for one claim, so a failure must leave the panel ready for a later
// success.
void PanelDone::onPayout(bool ok, bool video) {
    isLoading = false;
    if (!ok) {
        showNoAnswer(user().IsResultKept(payout_));
        return;
    }
    // An earlier failed send may have put the notice up.
    HideNetRetry(buttons());
    context().audio.playDou(0);
    Node* pop = node()->find("pop");
    if (!pop) return;
    pop->setActive(true);
    if (Node* n = pop->find("content/num"))
        n->setTextValue(std::to_string(Payout(isWin_, num_, video)));
    if (Node* d = pop->find("content/dou")) d->setSpriteName("dou1_big");
}

void PanelDone::showNoAnswer(bool kept) {
    Node* b = buttons();
    if (!b) return;
    NetRetryOptions o;
    o.quit = [this] { onButtonClose(nullptr); };
    if (kept) {
        // Sends the kept claim again; its answer reaches onPayout through the callback given in
        // onClose. A claim that is not kept gets the refusal text and no retry.
        o.retry = [this] {
            context().audio.playButton(0);
            isLoading = true;
            user().SendResults();
        };
    } else {
        o.info = kRefused;
    }
    if (Node* net = ShowNetRetry(b, std::move(o))) {
        // The title of the result stays: only its buttons give way.
        net->setPosition({0, kNoticeY, 0});
        b->setActive(true);
        for (const char* name : {"buttonClose_video", "buttonClose"})
            if (Node* n = b->find(name)) n->setActive(false);
    }
}

// Leaves without claiming; the notice's quit and the back key end here too, with no item to pass.
void PanelDone::onButtonClose(Node*) {
    stopCountdown();
    closeWith(Payload{});
}

void PanelDone::onKeyCodeBack() {
    Node* pop = node()->find("pop");
    // With the reward or the notice on show there is nothing left to claim, so back closes the
    // panel. While the first send awaits its answer neither branch applies and the key does
    // nothing.
    if ((pop && pop->activeSelf()) || NetRetryShown(buttons())) {
        onButtonClose(nullptr);
        return;
    }
    // Before a claim: the plain claim, the way on that costs nothing.
    if (Node* b = buttons(); b && !isLoading && payout_.empty())
        onButtonDone(b->find("buttonClose"));
}

}  // namespace xq
