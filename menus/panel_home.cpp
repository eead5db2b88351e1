/*
 * Fills the home scene from the player's record and sends each button to a scene, a dialog or a
 * web page. onStart lays the screen out, calls onShowPlayer and, once ShowIdentity has answered,
 * looks at the sign-in; onShowPlayer runs again whenever a refreshing dialog closes. The button
 * handlers branch on the name of the tapped node, so renaming a node in the template changes what
 * its tap does. Room, stake and endgame page are left in the shared Exchange, which is filled
 * before the next scene loads. Dialog agents that redraw home hold a NodeRef and test alive()
 * first.
 */
#include "menus/panel_home.h"

#include <array>
#include <cstdlib>

#include "account/constant_value.h"
#include "account/user_info.h"
#include "host/ad_controller.h"
#include "menus/menu_player.h"
#include "menus/reward_flow.h"
#include "shell/app_context.h"
#include "shell/dialogs.h"
#include "shell/layout.h"
#include "shell/panel_web.h"
#include "shell/rooms.h"

namespace xq {

namespace {

const char* const kQuitToast = "再按一次返回退出";
const char* const kQipuToast = "正在加快制作中";
// How long a first back press stays armed before isQuit falls back to false.
constexpr double kQuitSeconds = 1.0;

// The quick-start label of each match room.
const std::array<const char*, 4> kRoomLabels = {"(竞技-新手上路）", "(竞技-高手过招）",
                                                "(竞技-强者对决）", "(竞技-神仙打架)"};
// The label of each endgame page, 25 levels each.
const std::array<const char*, 4> kMapLabels = {"(残局-经典棋局）", "(残局-怡情雅趣）",
                                               "(残局-攻伐杀着）", "(残局-金戈铁马)"};

}  // namespace

void PanelHome::configure(const Props& props) {
    PanelBase::configure(props);
    // One entry has to spell out std::pair so that the element type of the list can be deduced;
    // the others are bare braces. Each field's current value is the default, so a key missing from
    // props keeps the template name set in the class.
    for (auto [key, field] : {std::pair{"PanelToolsInstantiate", &PanelToolsInstantiate},
                              {"PanelInfoInstantiate", &PanelInfoInstantiate},
                              {"PanelFreeInstantiate", &PanelFreeInstantiate},
                              {"PanelSpinInstantiate", &PanelSpinInstantiate},
                              {"PanelSignInstantiate", &PanelSignInstantiate},
                              {"PanelOfflineInstantiate", &PanelOfflineInstantiate},
                              {"PanelWxInstantiate", &PanelWxInstantiate},
                              {"PanelOutInstantiate", &PanelOutInstantiate},
                              {"webViewInstantiate", &webViewInstantiate}})
        *field = props.getString(key, *field);
}

void PanelHome::handlers(HandlerTable& t) {
    t.on("onButtonTop", this, &PanelHome::onButtonTop);
    t.on("onButtonDown", this, &PanelHome::onButtonDown);
    t.on("onButtonRight", this, &PanelHome::onButtonRight);
    t.on("onButtonSet", this, &PanelHome::onButtonSet);
}

UserInfo* PanelHome::user() const {
    return &record();
}

// --- entering

void PanelHome::onStart(bool isAnimationDone) {
    // Everything waits for the call that follows the opening animation, unlike dialogs that fill
    // themselves on the earlier one.
    if (!isAnimationDone) return;
    Node* root = node();
    if (Node* bg = root->find("bg"))
        bg->setScale({1, UIadaptation::getOnly(engine()->screen()), 1});
    Node* top = root->find("top");
    SetSafeArea(top);
    Node* up = root->find("top/pos");
    Node* down = root->find("down/pos");
    // Centres middle between the two bars in world space: with up at y 4 and down at y -3 it lands
    // at 0.5. It comes after SetSafeArea(top), so that any shift of the top bar is already in the
    // measured position.
    if (Node* middle = root->find("middle"); middle && up && down)
        middle->setWorldPosition({0, (up->worldPosition().y + down->worldPosition().y) / 2, 0});
    context().beanCounter = root->find("top/dou1/num");
    App& app = context().instance.App();
    // The switch state is part of the sprite name: a value of 1 gives "effect1". onButtonSet
    // builds the names the same way after a switch, so both places must change together.
    setSprite("down/menu/ban/content/effect", "effect" + std::to_string(app.effectSound));
    setSprite("down/menu/ban/content/bg", "bg" + std::to_string(app.bgSound));
    onShowPlayer();
    // The identity answer may come after home has been left; the lambda's this is then gone, and
    // only the NodeRef can tell.
    NodeRef self = root;
    app.ShowIdentity([this, self](bool) {
        if (self.alive()) checkSign();
    });
}

void PanelHome::checkSign() {
    UserInfo* u = user();
    if (!u) return;
    u->GetSignInfo(
        node(),
        [this](bool ok) {
            UserInfo* account = user();
            if (!ok || !account || account->entity.user.unionid.empty() || !account->entity.sign)
                return;
            bool due = false;
            for (const UserEntity::Sign& day : *account->entity.sign) {
                // Two things make the sign-in due: today is not signed yet, or a signed day 3, 5
                // or 7 still has isAdd other than "1". A day 3 with isSign "1" and isAdd "0"
                // therefore opens the dialog even when today is already signed.
                if (day.isSign != "1" && day.isToday == "1") due = true;
                bool bonusDay = day.days == 3 || day.days == 5 || day.days == 7;
                if (day.isSign == "1" && bonusDay && day.isAdd != "1") due = true;
            }
            // A dialog the player opened meanwhile keeps the screen.
            if (!due || !IsFocus()) return;
            context().audio.playButton();
            openSign();
            // The dot stays on until the agent set in openSign decides from the dialog's closing
            // payload.
            setActive("down/sign/dot", true);
        },
        true);
}

// --- the player display

int PanelHome::QuickRoom(int dou1, int win) {
    // The last row that passes wins, so the result is the highest room only while kRooms is listed
    // by rising number. Beans and wins must both suffice; when no row passes, room 1 stays, even
    // if the balance is below its entry.
    int room = 1;
    for (const Room& r : kRooms)
        if (dou1 >= r.minBeans && win >= r.winsNeeded) room = r.number;
    return room;
}

std::string PanelHome::QuickLabel(bool lastWasMatch, int dou1, int win, int canju) {
    // Rooms and pages count from 1 and the arrays from 0: room 3 takes kRoomLabels[2]. Both arrays
    // hold four labels, so a fifth room or page needs its label here before it can be returned.
    if (lastWasMatch) return kRoomLabels[QuickRoom(dou1, win) - 1];
    return kMapLabels[Exchange::GetCanJuMap(canju) - 1];
}

void PanelHome::showRecord() {
    UserInfo* u = user();
    if (!u) return;
    const UserEntity::User& p = u->entity.user;
    setText("top/player/name", p.nickname);
    // An address is fetched; the template's fallback shows meanwhile.
    setSprite("top/player/icon", AvatarSprite(p.headimgurl).name);
    // Beans on their way bring the new balance themselves.
    if (!CounterHeld(node()->find("top/dou1/num")))
        setText("top/dou1/num", Exchange::GetDouSimple(p.dou1));
    setText("top/dou2/num", Exchange::GetDouSimple(p.dou2));
    setSprite("top/player/title", Exchange::GetPlayerRank(p.win));
    // Zero and negative types count as a match, positive ones as endgame. onQuick splits at the
    // same point, which keeps the label in step with what the button does.
    bool match = u->GetGameType() <= 0;
    setText("middle/quick/num", QuickLabel(match, p.dou1, p.win, p.canju));
    // Drawing the record also writes the room and stake into Exchange, but in match mode only.
    if (match) chooseQuickRoom(p);
}

void PanelHome::chooseQuickRoom(const UserEntity::User& p) {
    Exchange& x = context().exchange;
    // The three values are written together: Num is the stake of the room in Level, and no
    // CanJuNum from an earlier endgame stays behind.
    x.Level = QuickRoom(p.dou1, p.win);
    x.Num = RoomStake(x.Level);
    x.CanJuNum = 0;
}

void PanelHome::onShowPlayer() {
    showRecord();
    // A record answer may arrive while home is shown: the player display follows it.
    if (UserInfo* u = user(); u && !recordBound_) {
        // onShowPlayer runs after every refreshing dialog; without the flag each run would add one
        // more listener, and a single answer would redraw the screen many times.
        recordBound_ = true;
        u->ListenToRecord(node(), [this](bool ok) {
            if (ok) showRecord();
        });
    }
    // One lasting listener per screen: it answers now and after every return to the foreground.
    if (UserInfo* u = user(); u && !offlineBound_) {
        offlineBound_ = true;
        u->GetOffLineTime(
            node(),
            [this](bool ok) {
                // A failed answer leaves the last count and dot on screen.
                if (!ok) return;
                setText("middle/offline/num",
                        std::to_string(context().instance.App().offlineSum) + "/500");
                setActive("middle/offline/dot", context().instance.App().offlineSum > 0);
            },
            false);
    }
    setActive("middle/cadpa", true);
    AdController* ads = context().ads();
    // Asked only during a refresh, so a video that becomes ready later shows its dot at the next
    // one. Without an ad controller the dot is off.
    setActive("middle/pan/dot", ads && ads->IsVideoReady());
}

// --- buttons

void PanelHome::closeDrawer() {
    setActive("down/menu/ban", false);
}

void PanelHome::onTouchDown() {
    closeDrawer();
}

void PanelHome::onButtonTop(Node* item) {
    closeDrawer();
    if (!item || item->name() != "player") return;
    context().audio.playButton();
    // The agent is empty because closing the player card changes nothing that home shows.
    if (auto* p = openDialog(PanelInfoInstantiate)) p->SetAgent([](PANEL_AGENT) {});
}

void PanelHome::onButtonDown(Node* item) {
    context().audio.playButton();
    const std::string name = item ? item->name() : "";
    // The menu button is handled ahead of closeDrawer(): closing first would make every toggle
    // open the drawer again.
    if (name == "menu") {
        if (Node* ban = node()->find("down/menu/ban")) ban->setActive(!ban->activeSelf());
        return;
    }
    closeDrawer();
    if (name == "sign") {
        openSign();
    } else if (name == "toplist") {
        loadScene(context().sceneNames.TOPLIST);
    } else if (name == "qipu") {
        context().instance.App().OpenToast(kQipuToast);
    } else if (name == "start") {
        loadScene(context().sceneNames.SELECT);
    } else if (name == "can") {
        loadScene(context().sceneNames.SELECT2);
    } else if (name == "quick") {
        onQuick();
    }
}

void PanelHome::onButtonRight(Node* item) {
    closeDrawer();
    context().audio.playButton();
    const std::string name = item ? item->name() : "";
    if (name == "pan")
        openRefreshing(PanelSpinInstantiate);
    else if (name == "offline")
        openRefreshing(PanelOfflineInstantiate);
}

void PanelHome::onButtonSet(Node* item) {
    // The drawer is left open here, so that several switches can be flipped in a row.
    context().audio.playButton();
    const std::string name = item ? item->name() : "";
    App& app = context().instance.App();
    if (name == "feedback") {
        if (auto* p = openDialog(PanelWxInstantiate)) p->SetAgent([](PANEL_AGENT) {});
    } else if (name == "out") {
        auto* p = openDialog(PanelOutInstantiate);
        if (!p) return;
        Engine* e = engine();
        // Only a close whose payload reads "sure" goes on to GetOut; any other way of closing
        // leaves the account alone. The answer to GetOut is not looked at, so the app quits after
        // a failure too.
        p->SetAgent([this, e](PANEL_AGENT event, const Payload& v) {
            if (event != PANEL_AGENT::DESTROY || payloadText(v) != "sure") return;
            UserInfo* u = user();
            if (!u) {
                e->quit();
                return;
            }
            // Owned by the account, not the screen: the app quits even if home is gone by then.
            u->GetOut(
                u->node(), [e](bool) { e->quit(); }, true);
        });
    } else if (name == "effect") {
        // item cannot be null in this branch: a null item gives the name "", which does not match.
        // SwitchEffect returns the state after the switch, which picks the new picture.
        item->setSpriteName("effect" + std::to_string(app.SwitchEffect()));
    } else if (name == "bg") {
        item->setSpriteName("bg" + std::to_string(app.SwitchBG()));
    } else {
        // Any name not handled above, including "", is passed on as the page to show.
        openWeb(PanelPrivacy::pageAddress(context().pages, name, context().instance.App().PKNAME));
    }
}

// --- what the buttons open

void PanelHome::loadScene(const std::string& scene) {
    // A screen not built into this game yet keeps the player here.
    if (!engine()->scenes().find(scene)) {
        logWarning("home: no scene \"" + scene + "\" yet");
        return;
    }
    engine()->loadScene(scene);
}

PanelBase* PanelHome::openDialog(const std::string& name) {
    // A dialog not built into this game yet opens nothing.
    if (!engine()->templates().exists(name)) {
        logWarning("home: no dialog \"" + name + "\" yet");
        return nullptr;
    }
    return openPanel<PanelBase>(name);
}

PanelBase* PanelHome::openRefreshing(const std::string& name) {
    auto* p = openDialog(name);
    if (!p) return nullptr;
    // The dialog's agent may fire when home is already gone, so this is used only after alive()
    // has confirmed the node.
    NodeRef self = node();
    p->SetAgent([this, self](PANEL_AGENT e) {
        if (e == PANEL_AGENT::DESTROY && self.alive()) onShowPlayer();
    });
    return p;
}

void PanelHome::openSign() {
    auto* p = openDialog(PanelSignInstantiate);
    if (!p) return;
    NodeRef self = node();
    p->SetAgent([this, self](PANEL_AGENT e, const Payload& v) {
        if (e != PANEL_AGENT::DESTROY || !self.alive()) return;
        onShowPlayer();
        // Only the payload "1" clears the dot; any other text, or none, keeps it lit.
        setActive("down/sign/dot", payloadText(v) != "1");
    });
}

void PanelHome::onQuick() {
    UserInfo* u = user();
    if (!u) return;
    const UserEntity::User& p = u->entity.user;
    Exchange& x = context().exchange;
    if (u->GetGameType() > 0) {
        // Set ahead of loadScene so that the page holding the player's current level is known when
        // the next scene starts.
        x.CanJuMap = Exchange::GetCanJuMap(p.canju);
        loadScene(context().sceneNames.SELECT3);
        return;
    }
    // The room the balance admits as it stands now.
    chooseQuickRoom(p);
    // Below the first room's entry no room can be entered, whatever the choice above.
    if (p.dou1 < RoomOf(1).minBeans) {
        // Closing the gift dialog only refreshes the display; the match does not start by itself,
        // and the player taps quick start again.
        openRefreshing(PanelFreeInstantiate);
        return;
    }
    int undos = u->GetGameTool(ConstantValue::GAME_RETRY, 0);
    int hints = u->GetGameTool(ConstantValue::GAME_HINT, 0);
    // One tool below the maximum is enough to offer the tools dialog. If that dialog cannot be
    // opened, control falls through to the loadScene at the end, so the match still starts.
    if (undos < UserInfo::TOOL_MAX || hints < UserInfo::TOOL_MAX) {
        if (auto* tools = openDialog(PanelToolsInstantiate)) {
            NodeRef self = node();
            tools->SetArgument({{"CanJuNum", 0}})->SetAgent([this, self](PANEL_AGENT e) {
                // However the dialog is closed, the match begins; its payload is not consulted.
                if (e == PANEL_AGENT::DESTROY && self.alive()) loadScene(context().sceneNames.GAME);
            });
            return;
        }
    }
    loadScene(context().sceneNames.GAME);
}

void PanelHome::openWeb(const std::string& url) {
    if (AdController* ads = context().ads()) ads->CloseNative();
    isWebview = true;
    if (Node* old = webViewGO.get()) old->destroy();
    webViewGO = NodeRef();
    PanelWeb* web = OpenWebView(context(), url, node());
    if (!web) {
        // Left set, this flag would make onKeyCodeBack return early with no web view on screen,
        // and the back key could no longer quit.
        isWebview = false;
        return;
    }
    // Kept so that the next openWeb can destroy this view before it opens another.
    webViewGO = web->node()->ref();
    NodeRef self = node();
    web->SetAgent([this, self](PANEL_AGENT, const Payload& v) {
        if (!self.alive()) return;
        isWebview = false;
        webViewGO = NodeRef();
        // Closed with the view's own controls: the native ad comes back.
        if (payloadText(v) == "done")
            if (AdController* ads = context().ads()) ads->ShowNative(node(), {});
    });
}

// --- back key

void PanelHome::onKeyCodeBack() {
    closeDrawer();
    if (isWebview) return;
    if (isQuit) {
        engine()->quit();
        return;
    }
    // A press at 0 s arms the exit and shows the toast. A second one at 0.6 s quits, while one at
    // 1.2 s finds the flag cleared and arms it anew.
    isQuit = true;
    context().instance.App().OpenToast(kQuitToast);
    WaitForSeconds(kQuitSeconds, [this] { isQuit = false; });
}

// --- node helpers

void PanelHome::setText(const std::string& path, const std::string& value) {
    // A path missing from the template is skipped quietly, and a node that has no text yet is
    // written whatever the value.
    Node* n = node()->find(path);
    if (n && (!n->text() || n->text()->value != value)) n->setTextValue(value);
}

void PanelHome::setSprite(const std::string& path, const std::string& name) {
    Node* n = node()->find(path);
    if (n && (!n->sprite() || n->sprite()->name != name)) n->setSpriteName(name);
}

void PanelHome::setActive(const std::string& path, bool active) {
    if (Node* n = node()->find(path); n && n->activeSelf() != active) n->setActive(active);
}

void registerHome(Engine& engine) {
    // Has to run before home is loaded: until then a lookup of HOME in the scene table does not
    // find this entry.
    engine.behaviours().add<PanelHome>("PanelHome");
    engine.scenes().add(AppContext::of(engine).sceneNames.HOME, "home");
}

}  // namespace xq
