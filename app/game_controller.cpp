/*
 * Takes the app from the start screen to its first playable scene. init() fills the shared app
 * context, then the steps run as a chain of callbacks: privacy(), oaid(), user() and umeng(), on a
 * phone also load() and showsplash(), and last ShowHome() and GoHome(). A failed account set-up
 * leaves the chain and offers a retry, which enters it again at user(). The loading bar runs on
 * its own timer beside the chain and does not measure its progress.
 */
#include "app/game_controller.h"

#include <algorithm>

#include "account/user_info.h"
#include "engine/tween.h"
#include "host/ad_controller.h"
#include "host/host_session.h"
#include "shell/app_context.h"
#include "shell/app_services.h"
#include "shell/dialogs.h"
#include "shell/layout.h"

namespace xq {

namespace {
// The bar is 30 wide at progress 0, 299 at 1 and 568 from 2 upwards, so kBarFull must stay
// kBarStart + kBarSpan. The tween's target of 2.5 lies past that point, so its last stretch shows
// a full bar.
constexpr float kBarStart = 30, kBarSpan = 538, kBarFull = 568, kBarHeight = 21;
constexpr float kBarTarget = 2.5f;
constexpr double kBarSeconds = 2;
constexpr double kPrivacyDelay = 0.5, kHomeDelay = 0.3;
const char* const kNoNetwork = "请连接网络后重试";
}  // namespace

float GameController::BarWidth(float p) {
    return kBarStart + kBarSpan * std::min(1.0f, p / 2);
}

App& GameController::app() {
    return AppContext::of(*engine()).instance.App();
}

// A property that is absent leaves the member as it was, so the defaults survive a partial set of
// props.
void GameController::configure(const Props& props) {
    if (Node* n = props.getNode("bg")) bg = n;
    if (Node* n = props.getNode("loading")) loading = n;
    if (Node* n = props.getNode("buttonRetry")) buttonRetry = n;
    panelPrivacyInstantiate = props.getString("panelPrivacyInstantiate", panelPrivacyInstantiate);
    panelToastInstantiate = props.getString("panelToastInstantiate", panelToastInstantiate);
}

void GameController::handlers(HandlerTable& t) {
    t.on("onButtonRetry", this, &GameController::onButtonRetry);
    t.on("onTouchBg", this, &GameController::onTouchBg);
}

// Retry and background taps stay off until user() reports a failure, so a tap cannot start a
// second chain while the first is running.
void GameController::start() {
    if (Node* b = bg.get()) {
        b->setScale({1, UIadaptation::getOnly(engine()->screen()), 1});
        b->setInteractable(false);
    }
    if (Node* r = buttonRetry.get()) r->setActive(false);
    setProgress(0);
    init();
}

void GameController::init() {
    AppContext& ctx = AppContext::of(*engine());
    // Step 1. The back key and screen taps come here; there is no back-key handler.
    ctx.keys.CurrentReceiver(node());
    // Step 2. The scene names.
    if (auto text = engine()->resources().text("text")) ctx.sceneNames.Load(*text);
    // Step 3. Sixty frames per second.
    engine()->setFrameRate(60);
    // Step 4. The controller outlives the start scene; the screen lock is found once.
    node()->setPersistent(true);
    ctx.locker.isLocking();
    // Steps 5 and 6. The host receiver and the ad controller belong to the host session the
    // app made before the first scene.
    if (ctx.session) {
        if (NativeController* r = ctx.session->receiver()) naiveGO = r->node();
        if (AdController* a = ctx.session->ads()) adGO = a->node();
    }
    // Step 7. The app state: the app services and the one player account.
    Node* state = engine()->root()->addChild("AppState");
    state->setPersistent(true);
    UserInfo::Config config = UserInfo::configFrom(ctx.settings);
    // A platform name that parsePlatform does not know counts as Android for the account;
    // app().platform keeps its text, and umeng() decides by that.
    config.platform = parsePlatform(app().platform).value_or(Platform::ANDROID);
    auto* account = state->addBehaviour<UserInfo>(config);
    if (ctx.session) ctx.session->attach(*account);
    appGO = state;
    ctx.pages.Load(ctx.settings);
    // The present value is passed as the default, so a missing setting changes nothing.
    app().devOAID = ctx.settings.get("dev_oaid", app().devOAID);
    app().packageId = ctx.settings.get("package_name", app().packageId);
    ctx.instance.Init(state, panelToastInstantiate);
    // Step 8. The consent half a second later.
    engine()->timers().after(node(), kPrivacyDelay, [this] { privacy(); });
}

void GameController::privacy() {
    if (app().GetPrivacy()) {
        startLoading();
        oaid();
        return;
    }
    auto* dialog = openPanel<PanelPrivacy>(*engine(), panelPrivacyInstantiate);
    if (!dialog) return;
    NodeRef self = node();
    // The answer comes later, so the lambda holds a NodeRef and tests it before touching this.
    // Only the DESTROY event counts, and a payload other than "quit" or "sure" leaves the start
    // screen waiting.
    dialog->SetAgent([this, self](PANEL_AGENT e, const Payload& v) {
        if (e != PANEL_AGENT::DESTROY || !self) return;
        std::string answer = payloadText(v);
        if (answer == "quit") {
            engine()->quit();
        } else if (answer == "sure") {
            startLoading();
            // Consent is recorded before oaid() runs, so GetOAID is not called ahead of it.
            app().SetPrivacy();
            oaid();
        }
    });
}

void GameController::oaid() {
    NodeRef self = node();
    // The result is ignored: start-up goes on to the account whether or not an id was obtained.
    app().GetOAID([this, self](bool) {
        if (self) user();
    });
}

void GameController::user() {
    UserInfo& account = AppContext::of(*engine()).instance.User();
    NodeRef self = node();
    account.Init(node(), [this, self](bool ok) {
        if (!self) return;
        if (ok) {
            umeng();
            return;
        }
        // Killing the tween leaves the bar at its present width; onButtonRetry sets it back to the
        // start.
        stopLoading();
        // The retry stands alone: a "loading" line under it would say the opposite.
        if (Node* tip = node()->find("tip")) tip->setActive(false);
        if (Node* r = buttonRetry.get()) r->setActive(true);
        if (Node* b = bg.get()) b->setInteractable(true);
        app().OpenToast(kNoNetwork);
    });
}

void GameController::umeng() {
    // On a phone the chain goes on only when the host answers "InitUmeng"; elsewhere home is
    // scheduled at once.
    if (app().platform == "android" || app().platform == "ios") {
        // Registered once: a later "InitUmeng" answer runs load again.
        InvokeNativeControlAsync("InitUmeng", [this](std::string data) { load(data); });
        return;
    }
    engine()->timers().after(node(), kHomeDelay, [this] { ShowHome(); });
    if (AdController* ads = AppContext::of(*engine()).ads()) ads->InitVideo();
}

// An answer of "1" or "0" fetches the ad data and leads on to home. Any other answer only reloads
// the configuration through "RetryAdData" and opens no scene; without a reply both loaders get an
// empty string.
void GameController::load(const std::string& data) {
    AdController* ads = AppContext::of(*engine()).ads();
    if (data == "1" || data == "0") {
        InvokeNativeControlAsync("GetAdData", [this](std::string json) {
            AdController* a = AppContext::of(*engine()).ads();
            if (a && !a->LoadJson(json)) return;  // an unreadable configuration stops here
            app().LoadJson(json);
            showsplash();
        });
        return;
    }
    std::string json = InvokeNativeControl<std::string>("RetryAdData").value_or("");
    if (ads) ads->RetryJson(json);
    app().LoadJson(json);
}

void GameController::showsplash() {
    engine()->timers().after(node(), kHomeDelay, [this] { ShowHome(); });
    if (AdController* ads = AppContext::of(*engine()).ads()) ads->InitVideo();
}

void GameController::ShowHome() {
    // The tween must stop first, or its next step would overwrite the progress and width set
    // below.
    stopLoading();
    setProgress(0);
    // setProgress(0) has just narrowed the bar to 30; this draws it full while the stored progress
    // stays 0.
    if (Node* l = loading.get()) l->setSize({kBarFull, kBarHeight});
    AppContext::of(*engine()).instance.User().ReportEvent(ReportValue::open_app, "", "");
    GoHome();
}

void GameController::GoHome() {
    if (AdController* ads = AppContext::of(*engine()).ads()) {
        ads->InitNative();
        ads->InitInter();
    }
    engine()->loadScene(afterStart_.empty() ? AppContext::of(*engine()).sceneNames.HOME
                                            : afterStart_);
    // The controller stays for the run (a later "InitUmeng" answer still reaches it); the start
    // screen's pictures do not stay over the next scene.
    for (size_t i = 0; i < node()->childCount(); ++i) node()->child(i)->setActive(false);
}

void GameController::onButtonRetry(Node*) {
    AppContext& ctx = AppContext::of(*engine());
    // Retry repeats the account step only; consent and the id request are not run again.
    ctx.audio.playButton();
    stopLoading();
    setProgress(0);
    startLoading();
    user();
    if (Node* tip = node()->find("tip")) tip->setActive(true);
    if (Node* r = buttonRetry.get()) r->setActive(false);
    if (Node* b = bg.get()) b->setInteractable(false);
}

void GameController::onTouchBg(Node* item) {
    onButtonRetry(item);
}

// The node's z position holds the progress, and the tween in startLoading() reads its current
// value from there. Writing the width alone would leave the two out of step.
void GameController::setProgress(float p) {
    Node* l = loading.get();
    if (!l) return;
    Vec3 pos = l->position();
    l->setPosition({pos.x, pos.y, p});
    l->setSize({BarWidth(p), kBarHeight});
}

void GameController::startLoading() {
    Node* l = loading.get();
    if (!l) return;
    NodeRef ref = l;
    // The tween starts from the stored progress, so a restart needs setProgress(0) before it, as
    // in start() and onButtonRetry().
    Tween& t = tween::floatTo(
        l, [ref] { return ref ? ref->position().z : 0.0f; }, [this](float p) { setProgress(p); },
        kBarTarget, kBarSeconds);
    t.onComplete([this, ref] {
        if (!ref) return;
        // The order matters: resetting the progress also shrinks the bar, so the full width has to
        // be set after it.
        setProgress(0);
        ref->setSize({kBarFull, kBarHeight});
    });
    // Keeps a shared handle to the tween so that stopLoading() can end it early.
    bar_ = t.shared_from_this();
}

// Can be called with no bar running, and a second call does nothing because the handle is dropped.
void GameController::stopLoading() {
    if (bar_) bar_->kill();
    bar_.reset();
}

}  // namespace xq
