// The claim that the bean-earning dialogs share (sign-in, lucky wheel, offline earnings, free
// beans) and their reward pop-up. A claim is an optional rewarded video, then one server request
// that grants and answers with the whole record; the client never adds a bean by itself. The
// pop-up shows the grant, plays the bean sound and flies beans to the bean counter of the
// screen below, which then shows the record's balance.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/panel_base.h"

namespace xq {

class UserInfo;

// Sends the dialog's grant request for user with the video flag ("1" or "0"), listening once
// with panel's node as the owner, and reports its answer to answered.
using GrantRequest = std::function<void(UserInfo& user, const std::string& video,
                                        std::function<void(bool)> answered)>;
// After an accepted answer: the video flag sent and how far the balance rose with it.
using Granted = std::function<void(const std::string& video, int credited)>;

// A button whose node name holds "video" claims through a rewarded video.
bool IsVideoButton(const Node* item);

// The claim after the dialog's own refusal check and button sound. With video, a rewarded
// video first: the flag "1" once watched, the toast and nothing sent when it failed or was
// closed; without, the flag "0" at once. Then *inFlight is set, send goes out, and on its
// answer *inFlight is cleared; granted runs on true. Nothing runs once the panel is gone;
// inFlight is a field of the panel.
void ClaimReward(PanelBase& panel, bool video, bool* inFlight, GrantRequest send, Granted granted);

// What a pop-up may show for a grant the dialog expects: never more than the server added to
// the balance (its rules and the dialog's can only disagree by fault or tampering).
int ShownReward(int expected, int credited);

// Adds the hidden reward pop-up "pop" (template "RewardPop") to the dialog, once; its close
// button calls the dialog's onButtonClosePop.
Node* AttachRewardPop(PanelBase& panel);
// Shows "pop" with amount in "content/num" and the sprite in "content/dou" (the reward kind
// followed by "_big"), plays the bean sound and flies beans of that kind to the counter.
void ShowRewardPop(PanelBase& panel, int amount, const std::string& kind);
void HideRewardPop(PanelBase& panel);
bool RewardPopShown(const PanelBase& panel);

// The bean counter the screen under the dialogs named (AppContext::beanCounter), when it is on
// screen.
Node* RewardCounter(Engine& engine);
// Whether the counter waits for beans: a claim is on its way or its beans are flying. The
// screen leaves it alone meanwhile; the first bean to land (or the claim's end, when none
// fly) writes the record's balance there.
bool CounterHeld(const Node* counter);

// A node field of a reward dialog: bound from the template's props by name, else found at
// its path under the dialog.
struct DialogNode {
    const char* name;
    NodeRef* field;
    const char* path;
};
// A reward dialog: a panel whose node fields come from its template's props, or, where the
// props name none, from their paths under it.
class RewardDialog : public PanelBase {
public:
    void configure(const Props& props) override;
    void awake() override;

protected:
    virtual std::vector<DialogNode> dialogNodes() = 0;
};
// The opening of every reward dialog: placed in front, its reward pop-up attached, its loader
// turning.
void PlaceRewardDialog(PanelBase& panel, Node* loading);

// Endless turns of node about z, -360 degrees every secondsPerTurn.
void SpinForever(Node* node, double secondsPerTurn);

}  // namespace xq
