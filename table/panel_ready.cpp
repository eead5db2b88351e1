/*
 * Runs the ready screen as a chain of timed steps. The first onStart call posts the start of the
 * match and hides the parts; the second slides the cards in, and the end of that slide starts the
 * bar, the countdown and the shuffle of opponents. The countdown calls found(), which stops all
 * three, sets isReady and closes the panel after a short pause. Black is the state they share:
 * each shuffle overwrites it, and the last draw is the opponent reported at the close.
 */
#include "table/panel_ready.h"

#include <algorithm>

#include "account/user_info.h"
#include "shell/app_context.h"
#include "table/table_services.h"

namespace xq {

namespace {

constexpr double kSlideSeconds = 0.3;
constexpr double kBarSeconds = 5;
constexpr double kShuffleSeconds = 0.2;
constexpr int kShuffles = 200;
constexpr double kFoundPause = 0.5;

// Skips the four letters before the number. A name of four characters or fewer counts as rank 1.
int rankOf(const std::string& sprite) {
    // "rank4" -> 4
    return sprite.size() > 4 ? std::atoi(sprite.c_str() + 4) : 1;
}

}  // namespace

UserInfo& PanelReady::user() {
    return record();
}

void PanelReady::onStart(bool isAnimationDone) {
    Node* c = Content ? Content.get() : node()->find("Content");
    if (!isAnimationDone) {
        // The match begins on the server, which charges the stake; the pending stake stays
        // until it has answered, in case the answer is lost. The account hears the answer:
        // it may come after this screen has closed.
        UserInfo* account = &user();
        account->SaveDou(-context().exchange.Num, "dou1", false);
        account->PostAction(
            account,
            [account](bool ok) {
                if (ok) account->SaveDou(0, "dou1", true);
            },
            "match_begin", "0", std::to_string(context().exchange.Level), true, "");
        // A seed in the options makes the waiting time and the ranks repeatable. It has to be set
        // before onShowReady makes its first draw; without it rng_ keeps its random start.
        if (options->readySeed) rng_.seed(*options->readySeed);
        if (!loading && c) loading = c->find("load/bar");
        // Hidden until their turn: "load" and the two cards show when the slide starts, "title",
        // "timeleft" and the bar when it ends.
        for (const char* path : {"title", "load", "timeleft", "red", "black"})
            if (Node* n = c ? c->find(path) : nullptr) n->setActive(false);
        if (Node* bar = loading.get()) bar->setActive(false);
        return;
    }
    node()->setPosition({0, 1, -4});
    onShowReady();
}

void PanelReady::onShowReady() {
    Node* c = Content ? Content.get() : node()->find("Content");
    if (!c) return;
    const UserEntity::User& me = user().entity.user;
    Node* red = c->find("red");
    Node* black = c->find("black");
    if (Node* n = c->find("red/name")) n->setTextValue(me.nickname);
    if (Node* n = c->find("red/icon"))
        n->setSpriteName("head" + (me.headimgurl.empty() ? std::string("1") : me.headimgurl));
    const std::string myRank = Exchange::GetPlayerRank(me.win);
    if (Node* n = c->find("red/title")) n->setSpriteName(myRank);
    if (Node* n = c->find("load")) n->setActive(true);
    if (!red || !black) return;
    // The cards start at x = 14 and x = -14 and stop at 5.4 and -5.4. Each is placed before it is
    // made active, so it does not show at its resting place first.
    red->setPosition({14, red->position().y, 0});
    red->setActive(true);
    tween::moveX(red, 5.4f, kSlideSeconds).setEase(Ease::OutSine);
    black->setPosition({-14, black->position().y, 0});
    black->setActive(true);
    NodeRef self = node();
    int base = rankOf(myRank);
    tween::moveX(black, -5.4f, kSlideSeconds)
        .setEase(Ease::OutSine)
        .onComplete([this, self, c, base] {
            // self is a reference to the panel's node; once that is gone, this and c must not be
            // used. The timers below check it for the same reason.
            if (!self) return;
            auto& audio = context().audio;
            if (Node* n = c->find("title")) n->setActive(true);
            // The bar grows over 5 s.
            if (Node* bar = loading.get()) {
                bar->setActive(true);
                NodeRef b = bar;
                auto z = std::make_shared<float>(0);
                // z holds the running value and is shared by the getter and the setter. The width
                // goes from 30 at v = 0 to 568 at v = 2.5. found() stops the bar early: after 2 s
                // v is 1 and the width about 245, after 3 s v is 1.5 and the width about 353.
                tween::floatTo(
                    bar, [z] { return *z; },
                    [z, b](float v) {
                        *z = v;
                        if (b) b->setSize({30 + (568 - 30) * v / 2.5f, 21});
                    },
                    2.5f, kBarSeconds)
                    .setEase(Ease::Linear);
            }
            // Countdown: the opponent is found at 2 or 3.
            n_ = 5;
            // s_ is the count at which the opponent is found: from 5, a 3 is reached after two
            // ticks and a 2 after three. It is drawn before the countdown starts, as each tick
            // compares against it.
            s_ = std::uniform_int_distribution<int>(2, 3)(rng_);
            Node* timeleft = c->find("timeleft");
            if (timeleft) timeleft->setActive(true);
            audio.playTime(0);
            countdown_ = engine()->timers().every(
                node(), 1,
                [this, self, timeleft] {
                    if (!self) return;
                    --n_;
                    context().audio.playTime(0);
                    if (timeleft) timeleft->setSpriteName("_" + std::to_string(n_));
                    if (n_ == s_) found();
                },
                5);
            // 200 rounds of 0.2 s last 40 s, far longer than the countdown, so it is found() that
            // ends the shuffle and not its own limit.
            shuffle_ = engine()->timers().every(
                node(), kShuffleSeconds,
                [this, self, c, base] {
                    if (!self) return;
                    Black = context().instance.App().GetRandomUI(rng_);
                    // The opponent's rank lies within two of the player's and is held to 1 to 7:
                    // base 1 with a draw of -2 gives -1 and becomes 1, base 6 with +2 gives 8 and
                    // becomes 7.
                    int rank =
                        std::clamp(base + std::uniform_int_distribution<int>(-2, 2)(rng_), 1, 7);
                    Black.user.rank = rank;
                    if (Node* n = c->find("black/name")) n->setTextValue(Black.user.nickname);
                    if (Node* n = c->find("black/icon"))
                        n->setSpriteName("head" + Black.user.headimgurl);
                    if (Node* n = c->find("black/title"))
                        n->setSpriteName("rank" + std::to_string(rank));
                },
                kShuffles);
        });
}

// Both timers stop first, so that Black and the card on show stay the same through the pause and
// into the report. isReady must be set before the pause ends, because onButtonClose does nothing
// without it.
void PanelReady::found() {
    countdown_.cancel();
    shuffle_.cancel();
    if (Node* bar = loading.get()) engine()->tweens().kill(bar);
    isReady = true;
    Node* c = Content ? Content.get() : node()->find("Content");
    if (Node* r = c ? c->find("black/r") : nullptr) {
        r->setSpriteName("7i_06");
        r->setActive(true);
    }
    NodeRef self = node();
    WaitForSeconds(kFoundPause, [this, self, c] {
        if (!self) return;
        for (const char* path : {"timeleft", "load", "title"})
            if (Node* n = c ? c->find(path) : nullptr) n->setActive(false);
        onButtonClose();
    });
}

// Moves the two icons out of the panel to the root of the scene, so that they outlive the panel's
// node. The new names are what they can be found by there.
void PanelReady::onMovePlayer() {
    Node* c = Content ? Content.get() : node()->find("Content");
    for (auto [path, name] : {std::pair{"black/icon", "blackmove"}, {"red/icon", "redmove"}}) {
        Node* icon = c ? c->find(path) : nullptr;
        if (!icon) continue;
        icon->setParent(engine()->root(), true);
        icon->setName(name);
    }
}

// The order matters: the icons leave before the node that holds them is destroyed, and Black is
// reported while the panel still exists. Destroying the node comes last.
void PanelReady::onButtonClose() {
    if (!isReady) return;
    onMovePlayer();
    context().audio.playKaiju(0);
    OnAction(PANEL_AGENT::DESTROY, Black);
    onDestroy();
    node()->destroy();
}

}  // namespace xq
