/*
 * Runs the daily sign-in with its bonus boxes. loadDays fetches the days, and onSetDays copies the
 * account record into ui and redraws from that copy, after loading and again after a claim.
 * onButtonSign claims today and onButtonAdd claims a box; both go through ClaimReward and share
 * isSigning, so one claim blocks the other. A timer can start the video claim by itself, unless
 * signing, opening a box, changing the tick or closing has cleared isAutoVideo.
 */
#include "menus/panel_sign.h"

#include "account/user_info.h"
#include "host/ad_controller.h"
#include "menus/reward_flow.h"
#include "rules/rewards.h"
#include "shell/app_context.h"
#include "shell/net_retry.h"

namespace xq {

namespace {

constexpr double kAutoVideoDelay = 5;
constexpr float kWobble = 30, kBarHeight = 18;
constexpr double kWobbleSeconds = 0.7;

// The result points into ui.sign, so it stops being valid once ui is assigned again. Null means
// the days are absent or none is both today's and unsigned.
const UserEntity::Sign* todayUnsigned(const UserEntity& ui) {
    if (!ui.sign) return nullptr;
    for (const auto& s : *ui.sign)
        if (s.isToday == "1" && s.isSign == "0") return &s;
    return nullptr;
}

bool visible(const NodeRef& n) {
    return n && n->activeSelf();
}

void show(const NodeRef& n, bool on) {
    if (Node* x = n.get()) x->setActive(on);
}

}  // namespace

std::vector<DialogNode> PanelSign::dialogNodes() {
    return {
        {"buttonSign_video", &buttonSign_video, "Content/all/buttonSign_video"},
        {"effectAdd", &effectAdd, "Content/effectAdd"},
        {"effectDay", &effectDay, "Content/effectDay"},
        {"all", &all, "Content/all"},
        {"loading", &loading, "Content/loading"},
    };
}

void PanelSign::handlers(HandlerTable& t) {
    t.on("onButtonSign", this, &PanelSign::onButtonSign);
    t.on("onButtonAdd", this, &PanelSign::onButtonAdd);
    t.on("onButtonBox", this, &PanelSign::onButtonBox);
    t.on("onButtonClosePop", this, &PanelSign::onButtonClosePop);
    t.on("onButtonClose", this, &PanelSign::onButtonClose);
}

bool PanelSign::loaded() const {
    return visible(all) && ui.sign.has_value();
}

void PanelSign::onStart(bool isAnimationDone) {
    if (isAnimationDone) return;
    PlaceRewardDialog(*this, loading.get());
    SpinForever(effectAdd.get(), 5);
    SpinForever(effectDay.get(), 5);
    show(all, false);
    show(loading, true);
    loadDays();
}

void PanelSign::loadDays() {
    UserInfo* user = &record();
    NodeRef self = node();
    user->GetSignInfo(
        node(),
        [this, self](bool ok) {
            if (!self) return;
            if (!ok) {
                // The retry runs loadDays again, so the timer below starts only once an answer has
                // succeeded.
                ShowNetRetry(loading.get(), {.retry = [this] { loadDays(); }});
                return;
            }
            WaitForSeconds(kAutoVideoDelay, [this] { onTimer(); });
            onSetDays();
            show(all, true);
            show(loading, false);
        },
        true);
}

void PanelSign::onSetDays() {
    // Both highlights are single nodes moved to where they are needed. They start hidden so that
    // neither stays on a day or box that has just been claimed; onButtonClose also reads their
    // state.
    show(effectDay, false);
    show(effectAdd, false);
    ui = record().entity;
    Node* a = all.get();
    if (!a || !ui.sign) return;
    int signedDays = 0;
    // Step 2. Each day: its amount, its reward, its mark; today's highlight while unclaimed.
    for (const auto& s : *ui.sign) {
        Node* day = a->find("day" + std::to_string(s.days));
        if (!day) continue;
        if (Node* n = day->find("num")) n->setTextValue(std::to_string(s.num));
        if (Node* n = day->find("dou")) n->setSpriteName(s.type);
        Node* ed = day->find("ed");
        if (s.isSign == "1") {
            if (ed) ed->setActive(true);
            ++signedDays;
        } else {
            if (ed) ed->setActive(false);
            if (s.isToday == "1" && effectDay) {
                effectDay->setParent(day);
                effectDay->setPosition({0, -0.37f, 0});
                effectDay->setActive(true);
            }
        }
    }
    // Step 3. The bonus boxes of days 3, 5 and 7.
    for (const auto& s : *ui.sign)
        if (s.days == 3 || s.days == 5 || s.days == 7)
            if (Node* box = a->find("line/day" + std::to_string(s.days) + "/button"))
                setBoxTween(box, s);
    // Step 4. The bar grows from its left end.
    if (Node* bar = a->find("line/loading")) bar->setSize({BarWidth(signedDays), kBarHeight});
}

// Three states: box collected, with taps off; day signed but box uncollected, wobbling and
// tappable; day unsigned, still and with taps off. isAdd is tested first, so a collected box stays
// still even though its day is signed.
void PanelSign::setBoxTween(Node* box, const UserEntity::Sign& s) {
    // The wobble loops forever and this runs again after a claim, so the old tween must end before
    // the rotation is reset, or it would keep turning the box.
    engine()->tweens().kill(box);
    box->setRotation(0);
    if (s.isAdd == "1") {
        box->setSpriteName("sign_box2");
        box->setInteractable(false);
    } else if (s.isSign == "1") {
        box->setSpriteName("sign_box2");
        box->setRotation(kWobble);
        tween::rotateTo(box, -kWobble, kWobbleSeconds).setLoops(-1, LoopType::Yoyo);
        box->setInteractable(true);
        if (effectAdd) {
            // One glow serves all boxes: if days 3 and 5 both wait, it ends on the one listed
            // later in ui.sign.
            effectAdd->setParent(box->parent());
            effectAdd->setPosition({0, -0.1f, 0});
            effectAdd->setActive(true);
        }
    } else {
        box->setSpriteName("sign_box");
        box->setInteractable(false);
    }
}

void PanelSign::onButtonSign(Node* item) {
    if (visible(loading) || isSigning) return;
    isAutoVideo = false;
    context().audio.playButton(0);
    const UserEntity::Sign* today = todayUnsigned(ui);
    if (!today) {
        context().instance.App().OpenToast("今日已签到，请明天再来");
        return;
    }
    // A copy, because onSetDays replaces ui before the pop-up reads the amount and type, which
    // would leave today pointing at old data.
    const UserEntity::Sign entry = *today;
    ClaimReward(
        *this, IsVideoButton(item), &isSigning,
        [this](UserInfo& user, const std::string& video, std::function<void(bool)> answered) {
            user.GetSignDay(node(), std::move(answered), video, true);
        },
        [this, entry](const std::string& video, int credited) {
            onSetDays();
            const int factor = video == "1" ? XQ::SIGN_VIDEO_FACTOR : 1;
            ShowRewardPop(*this, ShownReward(entry.num * factor, credited), entry.type);
        });
}

void PanelSign::onButtonAdd(Node* item) {
    if (visible(loading) || isSigning) return;
    isAutoVideo = false;
    context().audio.playButton(0);
    // The box node is called "button", so the day comes from its parent: "day5" becomes "5", the
    // form GetSignAdd is given.
    std::string day = item && item->parent() ? item->parent()->name() : "";
    if (day.rfind("day", 0) == 0) day = day.substr(3);
    int reward = 0;
    std::string kind = "dou1";
    if (ui.sign)
        for (const auto& s : *ui.sign)
            if (std::to_string(s.days) == day && s.isSign == "1" && s.isAdd == "0") {
                reward = s.num * XQ::SIGN_BOX_FACTOR;
                kind = s.type;
            }
    // A box has no video: the claim goes out at once.
    ClaimReward(
        *this, false, &isSigning,
        [this, day](UserInfo& user, const std::string&, std::function<void(bool)> answered) {
            user.GetSignAdd(node(), std::move(answered), day, true);
        },
        [this, reward, kind](const std::string&, int credited) {
            onSetDays();
            ShowRewardPop(*this, ShownReward(reward, credited), kind);
        });
}

void PanelSign::setBox(bool ticked) {
    isBox = ticked;
    if (Node* box = node()->find("Content/all/buttonBox"))
        box->setSpriteName(std::string("cb") + (ticked ? "on" : "off"));
    if (Node* b = buttonSign_video.get()) b->setName(ticked ? "buttonSign_video" : "buttonSign");
}

void PanelSign::onButtonBox(Node*) {
    isAutoVideo = false;
    context().audio.playButton(0);
    setBox(!isBox);
}

// One shot: the flag is cleared first, and the claim starts only if no button disarmed it within
// the 5 seconds, the days are on screen, today is unsigned and a video is ready.
void PanelSign::onTimer() {
    const bool armed = isAutoVideo;
    isAutoVideo = false;
    if (!armed || !loaded() || !todayUnsigned(ui)) return;
    AdController* ads = context().ads();
    if (!ads || !ads->IsVideoReady()) return;
    // Ticking first gives the button its video name before onButtonSign passes it to
    // IsVideoButton.
    setBox(true);
    onButtonSign(buttonSign_video.get());
}

void PanelSign::onButtonClosePop(Node*) {
    context().audio.playButton(0);
    HideRewardPop(*this);
}

void PanelSign::onButtonClose(Node*) {
    isAutoVideo = false;
    // A visible highlight means today's sign-in or a box is still waiting, and the dialog closes
    // with "0"; otherwise with "1".
    const bool open = visible(effectDay) || visible(effectAdd);
    closeWith(std::string(open ? "0" : "1"));
}

// Back first dismisses the reward pop-up; only another press closes the dialog.
void PanelSign::onKeyCodeBack() {
    if (RewardPopShown(*this)) {
        HideRewardPop(*this);
        return;
    }
    onButtonClose(nullptr);
}

}  // namespace xq
