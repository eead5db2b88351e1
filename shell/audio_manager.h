// All sound goes through AudioManagerScript, which forwards to the ItselfAudio behaviour on the
// persistent node tagged "audio". The music and the di loop are long-lived sources of the
// engine's audio device; every other sound is a one-shot on its own channel. App.effectSound
// gates everything but the music (callers check App.bgSound themselves). The AppContext holds
// the one AudioManagerScript of its engine.
#pragma once

#include <array>
#include <string>

#include "engine/engine.h"

namespace xq {

class App;

class ItselfAudio : public Behaviour {
public:
    // Sources and clips, in the order the sound set names them.
    std::string m_AudioDi = "di";
    std::string m_AudioBG = "bg";
    std::string buttonPress = "button", dou = "dou", put = "put", chi = "chi", chi2 = "chi2",
                error = "error", select = "select", win = "win", lose = "lose";
    // Entries 0 and 1 are never played.
    std::array<std::string, 7> effects{"effect0", "effect1", "effect2", "effect3",
                                       "effect4", "effect5", "effect6"};
    std::string time = "time", start_ = "start", danger = "danger", kaiju = "kaiju", jian = "jian";
    std::string bgClip = "bgm", diClip = "di";

    // Keeps its node across scene loads and lends PanelBase::closeWith the button sound.
    void start() override;
    void playOneShot(const std::string& clip);
    // Plays clip after delay seconds on the audio node's clock; 0 plays now.
    void playDelayed(const std::string& clip, double delay);
};

class AudioManagerScript {
public:
    // app gives the switches and the platform.
    AudioManagerScript(Engine& engine, const App& app) : engine_(engine), app_(app) {}
    // The ItselfAudio of the node tagged "audio", or nullptr.
    ItselfAudio* mainAudioScript();

    void playBG(bool isPlay);
    void playButton(double t = 0);
    void playDou(double t = 0);
    void playPut(double t = 0);
    void playChi(double t = 0);
    void playSelect(double t = 0);
    void playError(double t = 0);
    void playDanger(double t = 0);
    void playWin(double t = 0);
    void playLose(double t = 0);
    void playTime(double t = 0);
    // The match start: nothing audible.
    void playKaiju(double t = 0);
    // Tactic and capture sounds by effect name; "JiangJun" and "chi" always wait 0.1 s.
    void playEffect(const std::string& name, double t = 0);
    void playDi(bool isPlay);
    // iPhone only: master volume 0 or 1.
    void muteall(bool isMute);

private:
    // Immediate one-shot behind the effect switch; t only lengthens the source's life, which
    // the audio device manages itself.
    void oneShot(std::string ItselfAudio::*clip);
    Engine& engine_;
    const App& app_;
    NodeRef audio_;
    bool warned_ = false;
};

// Registers ItselfAudio under its own name.
void registerAudioBehaviours(BehaviourRegistry& registry);

}  // namespace xq
