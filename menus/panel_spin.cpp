/*
 * Runs a prize wheel whose outcome is settled before it turns. Opening the dialog asks GetSpinInfo
 * for the slots and shows the wheel and its buttons once they arrive. A press goes through
 * ClaimReward, whose answer refreshes the slots and marks the won one; the wheel then turns to it
 * and the reward pop-up opens. isSpining covers first the request and then the turn, and blocks
 * further presses and closing. The slots must be written before the turn, because the pop-up reads
 * its amount and kind back from the slot node.
 */
#include "menus/panel_spin.h"

#include <cmath>

#include "account/user_info.h"
#include "menus/reward_flow.h"
#include "shell/app_context.h"
#include "shell/net_retry.h"

namespace xq {

namespace {

constexpr float kLanding = 18;  // degrees either side of the slot's middle
constexpr int kTurnsMin = 6, kTurnsMax = 9;
constexpr double kSpinMin = 6.5, kSpinMax = 8;
// Added back to the balance change of a paid spin to recover the prize. PanelSpin::kPaidAbove is
// one less, so that a balance of exactly 888 can pay; the two change together.
constexpr int kSpinPrice = 888;

bool visible(const NodeRef& n) {
    return n && n->activeSelf();
}

void show(const NodeRef& n, bool on) {
    if (Node* x = n.get()) x->setActive(on);
}

// The first entry marked "1" wins; null when there is no list or no marked entry. The pointer
// refers into ui and holds until ui is assigned again.
const UserEntity::Spin* prize(const UserEntity& ui) {
    if (!ui.spin) return nullptr;
    for (const auto& s : *ui.spin)
        if (s.isPrize == "1") return &s;
    return nullptr;
}

}  // namespace

std::vector<DialogNode> PanelSpin::dialogNodes() {
    return {
        {"zeroG", &zeroG, "Content/all/zeroG"},
        {"buttonSpin", &buttonSpin, "Content/buttonSpin"},
        {"buttonSpin_video", &buttonSpin_video, "Content/buttonSpin_video"},
        {"all", &all, "Content/all"},
        {"pan", &pan, "Content/all/pan"},
        {"loading", &loading, "Content/loading"},
    };
}

void PanelSpin::handlers(HandlerTable& t) {
    t.on("onButtonSpin", this, &PanelSpin::onButtonSpin);
    t.on("onButtonClosePop", this, &PanelSpin::onButtonClosePop);
    t.on("onButtonClose", this, &PanelSpin::onButtonClose);
}

Node* PanelSpin::slot(const std::string& pos) const {
    return pan ? pan->find("all/" + pos) : nullptr;
}

void PanelSpin::onStart(bool isAnimationDone) {
    if (isAnimationDone) return;
    // Step 1. The wheel starts at a random whole angle.
    if (Node* p = pan.get())
        p->setRotation(static_cast<float>(std::uniform_int_distribution<int>(0, 359)(rng_)));
    // Step 2. Placed in front, with its reward pop-up and the spinning loader.
    PlaceRewardDialog(*this, loading.get());
    // Step 3. Only the loader shows until the wheel's slots arrive.
    show(all, false);
    show(buttonSpin, false);
    show(buttonSpin_video, false);
    show(loading, true);
    // Step 4. Ask the server for the slots; fill the wheel and show its buttons.
    loadSlots();
}

// The first flag "0" asks for the slots alone, where spin sends "1". The answer can arrive after
// the dialog's node is gone, hence the test of self before any field. On failure the loader stays
// up and the retry runs this method again.
void PanelSpin::loadSlots() {
    UserInfo* user = &record();
    NodeRef self = node();
    user->GetSpinInfo(
        node(),
        [this, self](bool ok) {
            if (!self) return;
            if (!ok) {
                ShowNetRetry(loading.get(), {.retry = [this] { loadSlots(); }});
                return;
            }
            setSlots();
            show(loading, false);
            show(all, true);
            show(buttonSpin, true);
            show(buttonSpin_video, true);
        },
        "0", "0", true);
}

// Each entry goes to the slot node named by its pos; an entry without such a node is skipped. A
// type "dou1" gives the sprite "dou1_big".
void PanelSpin::setSlots() {
    ui = record().entity;
    if (!ui.spin) return;
    for (const auto& s : *ui.spin) {
        Node* n = slot(s.pos);
        if (!n) continue;
        if (Node* num = n->find("num")) num->setTextValue(std::to_string(s.num));
        if (Node* dou = n->find("dou")) dou->setSpriteName(s.type + "_big");
    }
}

void PanelSpin::onButtonSpin(Node* item) {
    if (isSpining || visible(loading)) return;
    context().audio.playButton(0);
    if (!IsVideoButton(item)) {
        if (record().entity.user.dou1 <= kPaidAbove) {
            context().instance.App().OpenToast("金豆不足");
            return;
        }
    }
    spin(item);
}

void PanelSpin::spin(Node* item) {
    ClaimReward(
        *this, IsVideoButton(item), &isSpining,
        [this](UserInfo& user, const std::string& video, std::function<void(bool)> answered) {
            user.GetSpinInfo(node(), std::move(answered), "1", video, true);
        },
        [this](const std::string& video, int credited) {
            setSlots();
            const UserEntity::Spin* won = prize(ui);
            if (!won) return;
            // What the server paid out: the balance rose by the prize less the price.
            const int paidOut = credited + (video == "1" ? 0 : kSpinPrice);
            // A paid prize of 1000 raises the balance by 112, and 112 + 888 gives 1000 again; by
            // video the rise is the prize itself. If less was paid than the slot says, ShownReward
            // returns the smaller figure and the wheel stays still.
            if (ShownReward(won->num, paidOut) != won->num) {
                logError("spin: the balance rose by " + std::to_string(credited) +
                         ", the won slot says " + std::to_string(won->num));
                return;
            }
            // ClaimReward cleared the flag before this callback, so it is set again until the
            // wheel rests.
            isSpining = true;
            onPlaySpin(won->pos);
        });
}

// atan2 of the cross and dot products gives a signed angle, and abs leaves 0 to 180; onPlaySpin
// chooses the direction. World positions include the wheel's present rotation, so the result holds
// from wherever the last spin stopped.
float PanelSpin::pointerAngle(const std::string& pos) const {
    Node* target = slot(pos);
    if (!target || !pan || !zeroG) return 0;
    const Vec3 c = pan->worldPosition(), z = zeroG->worldPosition(), t = target->worldPosition();
    const float ax = c.x - z.x, ay = c.y - z.y, bx = c.x - t.x, by = c.y - t.y;
    const float dot = ax * bx + ay * by, cross = ax * by - ay * bx;
    return std::abs(std::atan2(cross, dot)) * 180.0f / static_cast<float>(M_PI);
}

void PanelSpin::onPlaySpin(const std::string& pos) {
    // Step 1. The won slot and the wheel; without them the spin ends here.
    Node* target = slot(pos);
    Node* wheel = pan.get();
    if (!target || !wheel) {
        // Left set, the flag would refuse both the next spin and closing.
        isSpining = false;
        return;
    }
    // Steps 2 to 4. Land somewhere inside the slot, after 6 to 9 full clockwise turns.
    const float a = pointerAngle(pos);
    const float j = std::uniform_real_distribution<float>(-kLanding, kLanding)(rng_);
    const int k = std::uniform_int_distribution<int>(kTurnsMin, kTurnsMax)(rng_);
    // A positive turn is counter-clockwise, so a slot right of the centre reaches a pointer above
    // it by +a, one on the left by -a. With a = 90, j = 10 and k = 6 the turn is 100 - 2160 =
    // -2060 degrees on the right and -100 - 2160 = -2260 on the left.
    const bool right = target->worldPosition().x >= wheel->worldPosition().x;
    const float turn = (right ? a + j : -(a + j)) - 360.0f * k;
    // Step 5. Turn over a random 6.5 to 8 s, easing out.
    const double seconds = std::uniform_real_distribution<double>(kSpinMin, kSpinMax)(rng_);
    NodeRef self = node(), slotRef = target;
    tween::rotateBy(wheel, turn, seconds).setEase(Ease::OutCubic).onComplete([this, self, slotRef] {
        if (!self) return;
        // Step 6. The pop-up shows what the slot shows.
        isSpining = false;
        Node* s = slotRef.get();
        if (!s) return;
        Node* num = s->find("num");
        Node* dou = s->find("dou");
        int amount = num && num->text() ? std::atoi(num->text()->value.c_str()) : 0;
        std::string kind = dou && dou->sprite() ? dou->sprite()->name : "dou1_big";
        // ShowRewardPop appends "_big" itself, so "dou1_big" is cut back to "dou1".
        if (kind.size() > 4 && kind.compare(kind.size() - 4, 4, "_big") == 0)
            kind.resize(kind.size() - 4);
        ShowRewardPop(*this, amount, kind);
    });
}

void PanelSpin::onButtonClosePop(Node*) {
    context().audio.playButton(0);
    HideRewardPop(*this);
}

void PanelSpin::onButtonClose(Node*) {
    if (isSpining) return;
    closeWith(Payload{});
}

void PanelSpin::onKeyCodeBack() {
    if (RewardPopShown(*this)) {
        context().audio.playButton(0);
        HideRewardPop(*this);
        return;
    }
    onButtonClose(nullptr);
}

}  // namespace xq
