/*
 * Turns named sound requests into calls on the engine's audio device. AudioManagerScript finds the
 * ItselfAudio behaviour on the tagged node, reads the clip name from it and plays a one-shot, a
 * delayed shot or a loop. Effects first pass the effectSound switch, while music does not. If the
 * node is missing, requests do nothing, so callers need no check of their own.
 */
#include "shell/audio_manager.h"

#include "engine/log.h"
#include "shell/app_context.h"

namespace xq {

namespace {
constexpr double kForcedEffectDelay = 0.1;
}

void ItselfAudio::start() {
    node()->setPersistent(true);
    AppContext& ctx = AppContext::of(*engine());
    // Routing the click through the manager, not straight to the device, makes it obey the effect
    // switch. The context is captured by reference and has to outlive the callback.
    ctx.buttonSound = [&ctx] { ctx.audio.playButton(0); };
}

void ItselfAudio::playOneShot(const std::string& clip) {
    engine()->audio().playOneShot(clip);
}

void ItselfAudio::playDelayed(const std::string& clip, double delay) {
    if (delay <= 0) {
        playOneShot(clip);
        return;
    }
    Engine* e = engine();
    // The timer is tied to the audio node, and the callback copies the clip name and engine
    // pointer, so it never touches this behaviour.
    e->timers().after(node(), delay, [e, clip] { e->audio().playOneShot(clip); });
}

// Caches the node between calls. The warning is given once per manager, so a run without audio
// does not fill the log at every sound.
ItselfAudio* AudioManagerScript::mainAudioScript() {
    // Looked up again only when the node is gone.
    if (!audio_) {
        audio_ = engine_.findByTag("audio");
        if (!audio_ && !warned_) {
            logWarning("no node tagged \"audio\": sounds are not played");
            warned_ = true;
        }
    }
    return audio_ ? audio_->getBehaviour<ItselfAudio>() : nullptr;
}

// Takes a pointer to a member, so the clip name is read from the behaviour found at that moment
// and a changed name takes effect at once.
void AudioManagerScript::oneShot(std::string ItselfAudio::*clip) {
    if (app_.effectSound != 1) return;
    if (ItselfAudio* a = mainAudioScript()) a->playOneShot(a->*clip);
}

void AudioManagerScript::playBG(bool isPlay) {
    ItselfAudio* a = mainAudioScript();
    if (!a) return;
    // Music runs on the source "bg" and the di loop on "di", so either can be stopped without
    // cutting off the other.
    if (isPlay)
        a->engine()->audio().startLoop(a->m_AudioBG, a->bgClip);
    else
        a->engine()->audio().stopLoop(a->m_AudioBG);
}

void AudioManagerScript::playButton(double) {
    oneShot(&ItselfAudio::buttonPress);
}
void AudioManagerScript::playDou(double) {
    oneShot(&ItselfAudio::dou);
}
void AudioManagerScript::playPut(double) {
    oneShot(&ItselfAudio::put);
}
void AudioManagerScript::playChi(double) {
    oneShot(&ItselfAudio::chi);
}
void AudioManagerScript::playSelect(double) {
    oneShot(&ItselfAudio::select);
}
void AudioManagerScript::playError(double) {
    oneShot(&ItselfAudio::error);
}
void AudioManagerScript::playDanger(double) {
    oneShot(&ItselfAudio::danger);
}
void AudioManagerScript::playWin(double) {
    oneShot(&ItselfAudio::win);
}
void AudioManagerScript::playLose(double) {
    oneShot(&ItselfAudio::lose);
}
void AudioManagerScript::playTime(double) {
    oneShot(&ItselfAudio::time);
}
void AudioManagerScript::playKaiju(double) {}

void AudioManagerScript::playEffect(const std::string& name, double t) {
    if (app_.effectSound != 1 || name.empty()) return;
    ItselfAudio* a = mainAudioScript();
    if (!a) return;
    // Stays null for a name not listed below, and such a request is silently ignored.
    const std::string* clip = nullptr;
    // Tactic sounds keep the caller's delay: "ShuangPao" with t = 0.3 plays "effect2" after 0.3 s.
    // "JiangJun" and "chi" overwrite it, whatever t is.
    double delay = t;
    if (name == "ShuangPao")
        clip = &a->effects[2];
    else if (name == "ShuangJuCuo")
        clip = &a->effects[3];
    else if (name == "JiangJun")
        clip = &a->effects[4], delay = kForcedEffectDelay;
    else if (name == "KunBi")
        clip = &a->effects[5];
    else if (name == "JueSha")
        clip = &a->effects[6];
    else if (name == "chi")
        clip = &a->chi2, delay = kForcedEffectDelay;
    if (clip) a->playDelayed(*clip, delay);
}

void AudioManagerScript::playDi(bool isPlay) {
    if (app_.effectSound != 1) return;
    ItselfAudio* a = mainAudioScript();
    if (!a) return;
    if (isPlay)
        a->engine()->audio().startLoop(a->m_AudioDi, a->diClip);
    else
        a->engine()->audio().stopLoop(a->m_AudioDi);
}

void AudioManagerScript::muteall(bool isMute) {
    if (app_.platform != "ios") return;
    // Changes the master volume alone; the switches and running loops stay as they are, so
    // unmuting needs no restart.
    if (ItselfAudio* a = mainAudioScript()) a->engine()->audio().setMasterVolume(isMute ? 0 : 1);
}

void registerAudioBehaviours(BehaviourRegistry& registry) {
    registry.add<ItselfAudio>("ItselfAudio");
}

}  // namespace xq
