/*
 * Draws one square's node: Init fixes kind and colour, and the piece's later sprite names are
 * built from that colour. Travel and Shake both drive the node's position, so each kills the
 * running tween before it does its own work. The held and the raised look share one layer helper,
 * which moves the node and its children together.
 */
#include "table/chess.h"

#include <random>

#include "shell/app_context.h"

namespace xq {

void Chess::Init(const XQ::ChessInfo& i) {
    name_ = i.name;
    color_ = i.color;
    Node* n = node();
    if (isBlank()) {
        std::uniform_int_distribution<int> d(0, 240);
        std::mt19937& rng = AppContext::of(*engine()).random;
        // One draw per channel, in order (argument order is unspecified).
        float r = d(rng) / 255.0f, g = d(rng) / 255.0f, b = d(rng) / 255.0f;
        n->setColour({r, g, b, 0.3f});
        return;
    }
    n->setSpriteName("chess_bg_" + XQ::LowerName(color_));
    if (Node* w = n->find("word"))
        w->setSpriteName("chess_" + XQ::LowerName(name_) + "_" + XQ::LowerName(color_));
}

void Chess::setLayers(const char* layer) {
    node()->setLayer(layer);
    // The threat ring goes with its piece, so a lifted piece keeps it in view.
    for (const char* child : {"word", "shadow", "light"})
        if (Node* c = node()->find(child)) c->setLayer(layer);
}

void Chess::Hold(bool isHold) {
    // A blank has no held look; without this test its sprite name would be built from the colour
    // NONE.
    if (isBlank()) return;
    Node* n = node();
    Node* word = n->find("word");
    Node* shadow = n->find("shadow");
    n->setSpriteName((isHold ? "chess_hold_" : "chess_bg_") + XQ::LowerName(color_));
    if (word) {
        word->setPosition(isHold ? Vec3{-0.013f, 0.053f, 0} : Vec3{0, 0.006f, 0});
        float s = isHold ? 0.73f : 0.68f;
        word->setScale({s, s, 1});
    }
    if (shadow) {
        shadow->setPosition(isHold ? Vec3{-0.093f, -0.103f, 0} : Vec3{-0.092f, -0.012f, 0});
        shadow->setSpriteName(isHold ? "shadwo2" : "shadow");
    }
    setLayers(isHold ? "l1" : "default");
}

void Chess::Higher(bool isHighter) {
    setLayers(isHighter ? "l1" : "default");
}

void Chess::HightLight(bool isLight, int lightColor) {
    Node* light = node()->find("light");
    if (!light) return;
    light->setActive(isLight);
    if (isLight) light->setSpriteName(lightColor == 1 ? "chess_step_green" : "chess_step_red");
}

void Chess::Travel(Vec3 target, bool isAnim, bool isRollBack, std::function<void(Chess*)> done) {
    constexpr float kMoveSpeed = 15;  // local units per second
    constexpr double kRollBackSeconds = 0.3;
    Node* n = node();
    // Two tweens on one node would fight over its position, so the older one goes first, even
    // before a jump.
    engine()->tweens().kill(n);
    if (!isAnim) {
        n->setPosition(target);
        return;
    }
    Higher(true);
    // Speed based, the third argument is a speed: 3 units at 15 take 0.2 s, while a take-back
    // lasts 0.3 s over any distance.
    Tween& t = isRollBack ? tween::moveTo(n, target, kRollBackSeconds)
                          : tween::moveTo(n, target, kMoveSpeed).setSpeedBased();
    // The node may be gone when the tween ends, so ref is tested before this is touched.
    NodeRef ref = n;
    t.onComplete([ref, this, done] {
        if (!ref) return;
        Higher(false);
        if (done) done(this);
    });
}

void Chess::Shake(Vec3 home) {
    Node* n = node();
    engine()->tweens().kill(n);
    // The punch swings about the position it starts from, so a piece stopped halfway must be put
    // home first.
    n->setPosition(home);
    // Elasticity 1: the punch swings fully through its rest position each vibration.
    tween::punchPosition(n, {0, 0.1f, 0}, 0.3, 10);
}

}  // namespace xq
