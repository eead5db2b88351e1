#include "table/panel_done.h"

#include "account/user_info.h"
#include "shell/app_context.h"
#include "table/table_services.h"

namespace xq {

namespace {

constexpr double kCountdownDelay = 0.2;
constexpr int kCountdownSteps = 8;

template <class T>
T argument(const Arguments* a, const char* key, T def) {
    if (!a) return def;
    auto it = a->find(key);
    if (it == a->end()) return def;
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
    if (isAnimationDone) return;
    isWin_ = argument(GetArgument(), "isWin", false);
    num_ = argument(GetArgument(), "num", context().exchange.Num);
    // The result is reported now: the stake charged at the ready screen is no longer pending.
    user().SaveDou(0, "dou1", true);
    node()->setPosition({0, 1, -4});
    onSend();
    onShowDone();
    Node* timeleft = node()->find("Content/timeleft");
    NodeRef self = node();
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
                onButtonDone(node()->find("Content/win/buttonClose_video"));
            },
            kCountdownSteps);
    });
}

void PanelDone::onSend() {
    user().PostAction(
        node(), [](bool) {}, isWin_ ? "match_win" : "match_lose", "0", std::to_string(level()),
        true, "");
}

void PanelDone::onShowDone() {
    auto& audio = context().audio;
    isWin_ ? audio.playWin(0) : audio.playLose(0);
    if (Node* n = node()->find(isWin_ ? "Content/win" : "Content/defeat")) n->setActive(true);
    if (Node* n = node()->find("Content/bg/num"))
        n->setTextValue(std::to_string(isWin_ ? num_ : -num_));
}

void PanelDone::stopCountdown() {
    countdown_.cancel();
    if (Node* t = node()->find("Content/timeleft")) t->setActive(false);
}

void PanelDone::onButtonDone(Node* item) {
    if (isLoading) return;
    context().audio.playButton(0);
    stopCountdown();
    if (!item || item->name().find("video") == std::string::npos) {
        onClose("0");
        return;
    }
    PlayRewardVideo(*this, *options, [this] { onClose("1"); });
}

void PanelDone::onClose(const std::string& isVideo) {
    isLoading = true;
    NodeRef self = node();
    user().PostAction(
        node(),
        [this, self, isVideo](bool ok) {
            if (!self) return;
            isLoading = false;
            if (!ok) return;
            context().audio.playDou(0);
            Node* pop = node()->find("pop");
            if (!pop) return;
            pop->setActive(true);
            if (Node* n = pop->find("content/num"))
                n->setTextValue(std::to_string(Payout(isWin_, num_, isVideo == "1")));
            if (Node* d = pop->find("content/dou")) d->setSpriteName("dou1_big");
        },
        isWin_ ? "video_win" : "video_lose", isVideo, std::to_string(level()), true, "");
}

void PanelDone::onButtonClose(Node*) {
    stopCountdown();
    closeWith(Payload{});
}

void PanelDone::onKeyCodeBack() {
    Node* pop = node()->find("pop");
    if (pop && pop->activeSelf()) onButtonClose(nullptr);
}

}  // namespace xq
