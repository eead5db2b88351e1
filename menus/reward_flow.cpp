/*
 * Carries a reward from the button to the bean counter. ClaimReward plays the video if asked,
 * sends the request and hands the rise in balance to the dialog, which may call ShowRewardPop to
 * show it and fly the beans. Claims and flights both hold the counter through CounterHold, and the
 * last release writes the balance from the record. Callbacks can outlive the dialog, so they test
 * a NodeRef before touching it. The rest prepares a dialog: its node fields, its hidden pop-up and
 * its turning loader.
 */
#include "menus/reward_flow.h"

#include <algorithm>
#include <cmath>

#include "account/user_info.h"
#include "shell/app_context.h"
#include "shell/net_retry.h"
#include "shell/reward_video.h"

namespace xq {

namespace {

// The first bean leaves at 0.25 + 0.25 = 0.5 s and lands at 1.05 s; the eighth leaves 7 * 0.06 s
// later and lands at 1.47 s.
constexpr int kBeans = 8;
// The beans leave once the pop-up has grown, one after the other.
constexpr double kBeanStart = 0.25, kBeanGap = 0.06, kBeanSpread = 0.25, kBeanFlight = 0.55;
constexpr float kBeanScatter = 0.7f;
constexpr int kBeanOrder = 95;

// The mark on a counter that waits for beans: how many claims and flights hold it.
struct CounterHold : Behaviour {
    int holds = 0;
};

void holdCounter(Node* counter) {
    if (!counter) return;
    CounterHold* h = counter->getBehaviour<CounterHold>();
    if (!h) h = counter->addBehaviour<CounterHold>();
    ++h->holds;
}

// The last release writes the balance the record holds by then.
void releaseCounter(Node* counter) {
    CounterHold* h = counter ? counter->getBehaviour<CounterHold>() : nullptr;
    if (!h || h->holds <= 0 || --h->holds > 0) return;
    counter->setTextValue(Exchange::GetDouSimple(
        AppContext::of(*counter->engine()).instance.User().entity.user.dou1));
}

// Beans of kind from the pop-up's sprite to the counter; the first to land shows the new
// balance there.
void FlyBeans(PanelBase& panel, Node* from, const std::string& kind) {
    Engine& engine = *panel.engine();
    Node* counter = RewardCounter(engine);
    if (!counter || !from) return;
    // Where the pop-up's bean stands once the pop-up has grown (it starts at scale zero).
    Vec3 start = from->worldPosition();
    if (Node* content = from->parent()) {
        const Vec3 base = content->worldPosition(), at = from->position();
        start = {base.x + at.x, base.y + at.y, base.z};
    }
    const Vec3 end = counter->worldPosition();
    // Shared by the eight beans, so that the single hold taken below is released once, by the
    // first to land.
    auto landed = std::make_shared<bool>(false);
    NodeRef target = counter;
    holdCounter(counter);
    for (int i = 0; i < kBeans; ++i) {
        // Children of the root, so the beans finish their flight even if the dialog closes
        // meanwhile.
        Node* bean = engine.root()->addChild("bean");
        bean->setSpriteName(kind);
        bean->setLayer(from->layer());
        bean->setSortOrder(kBeanOrder);
        bean->setInteractable(false);
        bean->setWorldPosition({start.x, start.y, 0});
        bean->setScale(0.0f);
        // Spreads the beans evenly on a circle: bean 2 of 8 gets 90 degrees and moves 0.7 straight
        // up before it leaves.
        const double a = 2 * M_PI * i / kBeans;
        const Vec3 out{start.x + kBeanScatter * static_cast<float>(std::cos(a)),
                       start.y + kBeanScatter * static_cast<float>(std::sin(a)), 0};
        const double leave = kBeanStart + kBeanSpread + i * kBeanGap;
        tween::scaleTo(bean, 0.8f, kBeanSpread).setDelay(kBeanStart);
        tween::worldMoveTo(bean, out, kBeanSpread).setDelay(kBeanStart);
        tween::scaleTo(bean, 0.5f, kBeanFlight).setDelay(leave);
        NodeRef self = bean;
        tween::worldMoveTo(bean, {end.x, end.y, 0}, kBeanFlight)
            .setDelay(leave)
            .setEase(Ease::InCubic)
            .onComplete([self, target, landed] {
                if (Node* b = self.get()) b->destroy();
                Node* c = target.get();
                if (!c) return;
                if (!*landed) releaseCounter(c);
                *landed = true;
                // Beans land 0.06 s apart but a punch lasts 0.25 s, so the running one is ended
                // before the next starts.
                c->engine()->tweens().kill(c, true);
                tween::punchScale(c, {0.25f, 0.25f, 0}, 0.25, 6);
            });
    }
}

}  // namespace

bool CounterHeld(const Node* counter) {
    const CounterHold* h = counter ? counter->getBehaviour<CounterHold>() : nullptr;
    return h && h->holds > 0;
}

bool IsVideoButton(const Node* item) {
    return item && item->name().find("video") != std::string::npos;
}

void ClaimReward(PanelBase& panel, bool video, bool* inFlight, GrantRequest send, Granted granted) {
    PanelBase* p = &panel;
    NodeRef self = panel.node();
    auto claim = [p, self, inFlight, send, granted](const std::string& video) {
        // The video may end after the dialog is gone; then nothing is sent.
        if (!self) return;
        UserInfo& user = p->record();
        *inFlight = true;
        // Read before sending, since the answer replaces the record. From 5000 to 5600 the dialog
        // is told 600.
        const int before = user.entity.user.dou1;
        // The counter below keeps the old balance until the beans of this claim land.
        NodeRef counter = RewardCounter(*p->engine());
        holdCounter(counter.get());
        // send must call this once, or the counter stays held. inFlight is cleared before granted
        // runs, so that granted can set it again, as PanelSpin does for its turn.
        send(user, video, [p, self, inFlight, granted, video, before, counter](bool ok) {
            if (self) {
                UserInfo& u = p->record();
                *inFlight = false;
                if (!ok) {
                    // The button stays and is the retry; without a word it would look dead.
                    if (u.isOffline()) p->context().instance.App().OpenToast(kNoNetwork);
                } else {
                    granted(video, u.entity.user.dou1 - before);
                }
            }
            // Outside the test of self, so the hold also ends when the dialog is gone or the claim
            // was refused. If granted has started beans, their own hold remains and the old
            // balance stays until the first one lands.
            releaseCounter(counter.get());
        });
    };
    if (video) {
        PlayRewardVideo(panel, {}, [claim] { claim("1"); });
        return;
    }
    claim("0");
}

// With 1000 expected, 900 credited gives 900 and 1200 gives 1000; a fall in the balance gives 0.
int ShownReward(int expected, int credited) {
    return std::max(0, std::min(expected, credited));
}

Node* AttachRewardPop(PanelBase& panel) {
    if (Node* pop = panel.node()->find("pop")) return pop;
    try {
        Node* pop = panel.engine()->templates().instantiate("RewardPop", panel.node());
        pop->setName("pop");
        pop->setActive(false);
        return pop;
    } catch (const TemplateError& err) {
        logError(std::string("reward pop-up: ") + err.what());
        return nullptr;
    }
}

void ShowRewardPop(PanelBase& panel, int amount, const std::string& kind) {
    Node* pop = panel.node()->find("pop");
    if (!pop) return;
    Node* dou = pop->find("content/dou");
    if (Node* num = pop->find("content/num")) num->setTextValue(std::to_string(amount));
    if (dou) dou->setSpriteName(kind + "_big");
    pop->setActive(true);
    panel.context().audio.playDou(0);
    // A zero amount opens the pop-up without beans, and so without a hold on the counter.
    if (amount > 0) FlyBeans(panel, dou, kind);
}

void HideRewardPop(PanelBase& panel) {
    if (Node* pop = panel.node()->find("pop")) pop->setActive(false);
}

bool RewardPopShown(const PanelBase& panel) {
    Node* pop = panel.node()->find("pop");
    return pop && pop->activeSelf();
}

Node* RewardCounter(Engine& engine) {
    Node* n = AppContext::of(engine).beanCounter.get();
    return n && n->activeInHierarchy() ? n : nullptr;
}

void RewardDialog::configure(const Props& props) {
    PanelBase::configure(props);
    for (const DialogNode& d : dialogNodes())
        if (Node* n = props.getNode(d.name)) *d.field = n;
}

void RewardDialog::awake() {
    PanelBase::awake();
    // Fills just the fields still empty, so a node named by the props wins over the default path.
    for (const DialogNode& d : dialogNodes())
        if (d.field->empty())
            if (Node* n = node()->find(d.path)) *d.field = n;
}

void PlaceRewardDialog(PanelBase& panel, Node* loading) {
    panel.node()->setPosition({0, 1, -4});
    AttachRewardPop(panel);
    SpinForever(loading, 2);
}

void SpinForever(Node* node, double secondsPerTurn) {
    if (!node) return;
    // Linear easing keeps the speed even where one loop joins the next; -1 repeats without end.
    tween::rotateBy(node, -360, secondsPerTurn).setEase(Ease::Linear).setLoops(-1);
}

}  // namespace xq
