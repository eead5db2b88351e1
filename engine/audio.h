// Sound output: one-shot clips by name (each on its own channel, gone when finished) and named
// looping sources (the music, a looping beep). The SDL_mixer device lives behind this interface;
// headless runs and tests use RecordingAudio, which plays nothing and remembers what was asked.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace xq {

class Audio {
public:
    virtual ~Audio() = default;
    virtual void playOneShot(const std::string& clip) = 0;
    // Starts clip looping on the named source unless that source is already playing.
    virtual void startLoop(const std::string& source, const std::string& clip) = 0;
    virtual void stopLoop(const std::string& source) = 0;
    virtual bool isLooping(const std::string& source) const = 0;
    // 0 mutes everything, 1 is full volume.
    virtual void setMasterVolume(float volume) = 0;
};

class RecordingAudio : public Audio {
public:
    void playOneShot(const std::string& clip) override { played.push_back(clip); }
    void startLoop(const std::string& source, const std::string& clip) override {
        if (!loops.count(source)) loops[source] = clip;
    }
    void stopLoop(const std::string& source) override { loops.erase(source); }
    bool isLooping(const std::string& source) const override { return loops.count(source) > 0; }
    void setMasterVolume(float v) override { volume = v; }

    std::vector<std::string> played;           // one-shots in order
    std::map<std::string, std::string> loops;  // source -> clip while playing
    float volume = 1;
};

}  // namespace xq
