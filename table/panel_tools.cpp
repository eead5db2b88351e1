/*
 * Offers a grant of tools in exchange for a video. onStart reads how full the two pools are, fixes
 * the counts in hint and retry and writes them on the offer; onFree later saves exactly those
 * counts once the video calls back, then swaps the offer for the pop-up. canju_ picks the pools
 * for both the reading and the saving, so it must be set before either.
 */
#include "table/panel_tools.h"

#include "account/user_info.h"
#include "shell/app_context.h"
#include "table/table_services.h"

namespace xq {

namespace {
constexpr int kFull = UserInfo::TOOL_MAX;  // a pool at its maximum is not offered
}

void PanelTools::handlers(HandlerTable& t) {
    t.on("onButtonFree", this, &PanelTools::onButtonFree);
    t.on("onButtonClose", this, &PanelTools::onButtonClose);
    t.on("onButtonClosePop", this, &PanelTools::onButtonClosePop);
}

UserInfo& PanelTools::user() {
    return record();
}

// The work is done in the call before the opening animation, so the texts are in place when the
// panel comes into view.
void PanelTools::onStart(bool isAnimationDone) {
    if (isAnimationDone) return;
    node()->setPosition({0, 1, -4});
    if (!buttonFree_video) buttonFree_video = node()->find("Content/buttonFree_video");
    if (!loading) loading = node()->find("Content/loading");
    if (Node* l = loading.get()) tween::rotateBy(l, -360, 2).setEase(Ease::Linear).setLoops(-1);
    // Without the argument, or when it does not hold an int, canju_ keeps its default of 1.
    if (const Arguments* a = GetArgument())
        if (auto it = a->find("CanJuNum"); it != a->end())
            if (const int* v = std::any_cast<int>(&it->second)) canju_ = *v;
    int d = user().GetGameTool(ConstantValue::GAME_RETRY, canju_);
    int e = user().GetGameTool(ConstantValue::GAME_HINT, canju_);
    // With 7 undos in the pool the grant is 2, with 8 it is 1.
    int undos = d < 8 ? 2 : 1;
    // The count of a full pool stays 0, so onFree adds nothing for it.
    if (d < kFull && e < kFull) {
        hint = 1;
        retry = undos;
        offer("b1", nullptr, hint, "提示");
        offer("b2", nullptr, retry, "悔棋");
    } else if (e < kFull) {
        hint = 1;
        offer("b1", "b2", hint, "提示");
    } else if (d < kFull) {
        retry = undos;
        offer("b2", "b1", retry, "悔棋");
    }
}

// Writes the grant into the offer and its pop-up; with one kind only, it moves to the middle.
void PanelTools::offer(const char* shown, const char* hidden, int count, const char* label) {
    Node* c = Content ? Content.get() : node()->find("Content");
    const std::string text = "x" + std::to_string(count) + "\n" + label;
    Node* box = c ? c->find(shown) : nullptr;
    Node* pop = node()->find(std::string("pop/content/") + shown);
    // The offer and the pop-up hold boxes of the same names and get the same text, so the pop-up
    // confirms what was offered.
    for (Node* n : {box, pop})
        if (Node* info = n ? n->find("info") : nullptr) info->setTextValue(text);
    // A null hidden means that both kinds are on offer and the boxes keep their places.
    if (!hidden) return;
    for (Node* n :
         {c ? c->find(hidden) : nullptr, node()->find(std::string("pop/content/") + hidden)})
        if (n) n->setActive(false);
    if (box) box->setPosition({0, 0.12f, 0});
    if (pop) pop->setPosition({0, -0.51f, 0});
}

void PanelTools::onButtonFree(Node*) {
    // A tap does nothing while the loading sign is active or after the grant, so one panel pays
    // out through this button once.
    if ((loading && loading->activeSelf()) || isFree) return;
    context().audio.playButton(0);
    PlayRewardVideo(*this, *options, [this] { onFree(); });
}

// isFree is set first, which closes the button to further taps. The counts must be those onStart
// chose, since the pools are not read again here.
void PanelTools::onFree() {
    isFree = true;
    context().audio.playDou(0);
    user().SaveGameTool(ConstantValue::GAME_RETRY, retry, canju_);
    user().SaveGameTool(ConstantValue::GAME_HINT, hint, canju_);
    if (Node* pop = node()->find("pop")) pop->setActive(true);
    if (Node* c = Content ? Content.get() : node()->find("Content")) c->setActive(false);
}

void PanelTools::onButtonClose(Node*) {
    closeWith(Payload{});
}

void PanelTools::onButtonClosePop(Node*) {
    closeWith(Payload{});
}

void PanelTools::onKeyCodeBack() {
    closeWith(Payload{});
}

}  // namespace xq
