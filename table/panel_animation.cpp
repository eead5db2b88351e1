/*
 * Plays a list of named effects as a chain of short-lived overlay panels. PlayEffects opens one
 * panel, hands it a name and listens for its DESTROY event, which starts the rest of the list. The
 * panel looks the name up in kWords, runs its clip and sound, and destroys itself after
 * kClipSeconds. Because the chain moves on through that event, each path through a started panel
 * has to end in SetDestroy.
 */
#include "table/panel_animation.h"

#include <utility>

#include "shell/app_context.h"

namespace xq {

namespace {
const std::pair<const char*, const char*> kWords[] = {
    {"chi", "吃"},     {"JiangJun", "将军"},  {"JueSha", "绝杀"},
    {"KunBi", "困毙"}, {"ShuangPao", "双炮"}, {"ShuangJuCuo", "双车错"},
};
}  // namespace

std::string PanelAnimation::wordOf(const std::string& name) {
    for (auto& [n, w] : kWords)
        if (name == n) return w;
    return "";
}

void PanelAnimation::configure(const Props& props) {
    PanelBase::configure(props);
    if (Node* m = props.getNode("mask")) mask = m;
    if (Node* a = props.getNode("Anim")) Anim = a;
}

void PanelAnimation::onStart(bool isAnimationDone) {
    if (!isAnimationDone) return;
    node()->setPosition({0, 0, -4});
    std::string name;
    if (auto* args = GetArgument())
        if (auto it = args->find("name"); it != args->end())
            if (auto* s = std::any_cast<std::string>(&it->second)) name = *s;
    std::string word = wordOf(name);
    // A missing, mistyped or unknown name ends up here as an empty word. The panel still destroys
    // itself, so the opener's agent hears DESTROY and goes on.
    if (word.empty()) {
        if (Anim) Anim->destroy();
        context().audio.playEffect("", 0);
        SetDestroy();
        return;
    }
    if (mask) mask->setActive(true);
    context().audio.playEffect(name, 0);
    if (Node* a = Anim.get()) {
        if (Node* w = a->find("word")) w->setTextValue(word);
        a->setActive(true);
        playClip(a);
    }
    NodeRef self = node();
    WaitForSeconds(kClipSeconds, [this, self] {
        if (self) SetDestroy();
    });
}

// The brush stroke: the word lands large and settles, holds, then fades.
void PanelAnimation::playClip(Node* anim) {
    anim->setScale({2.4f, 2.4f, 1});
    anim->setAlpha(0);
    Node* word = anim->find("word");
    // The sequence lasts 0.25 + 0.6 + 0.25 = 1.1 s, equal to kClipSeconds, and the fades below
    // start at 0.85 and also end at 1.1. Change these times together, or the panel closes mid-clip
    // or lingers.
    auto& seq = tween::sequence(anim);
    seq.append(tween::scaleTo(anim, Vec3{1, 1, 1}, 0.25).setEase(Ease::OutBack));
    seq.appendInterval(0.6);
    seq.append(tween::scaleTo(anim, Vec3{1.15f, 1.15f, 1}, 0.25).setEase(Ease::InQuad));
    tween::alphaTo(anim, 1, 0.15);
    if (word) {
        word->setAlpha(0);
        tween::alphaTo(word, 1, 0.2);
        tween::alphaTo(word, 0, 0.25).setDelay(0.85);
    }
    if (Node* brush = anim->find("brush")) {
        brush->setScale({0.1f, 1, 1});
        tween::scaleTo(brush, Vec3{1, 1, 1}, 0.3).setEase(Ease::OutCubic);
        tween::alphaTo(brush, 0, 0.25).setDelay(0.85);
    }
}

namespace {
constexpr double kOverlayPause = 0.2;
}  // namespace

void PlayEffects(PanelBase& owner, const std::string& templateName, std::vector<std::string> names,
                 std::function<void()> ac) {
    if (names.empty()) {
        if (ac) ac();
        return;
    }
    // One overlay at a time, each after a short pause.
    std::string name = names.front();
    // Each step carries a shorter copy of the list: {"chi", "JiangJun"} plays "chi", passes on
    // {"JiangJun"}, then an empty list, which calls ac.
    names.erase(names.begin());
    NodeRef self = owner.node();
    owner.WaitForSeconds(kOverlayPause, [&owner, templateName, self, name, names, ac] {
        PanelBase* p = nullptr;
        try {
            p = owner.openPanel<PanelAnimation>(templateName);
        } catch (const std::exception& ex) {
            logError(std::string("effect \"") + name + "\" not shown: " + ex.what());
        }
        // An overlay that failed to open will send no DESTROY, so the chain is continued by hand
        // and ac is still reached.
        if (!p) {
            PlayEffects(owner, templateName, names, ac);
            return;
        }
        p->SetAgent([&owner, templateName, self, names, ac](PANEL_AGENT e) {
            // self is tested before owner is used, as the reference dangles once the owner is
            // gone.
            if (e == PANEL_AGENT::DESTROY && self) PlayEffects(owner, templateName, names, ac);
        });
        p->SetArgument({{"name", name}});
    });
}

}  // namespace xq
