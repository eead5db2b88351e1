// The audio device through SDL_mixer: clips by name from assets/sounds/sounds.json, one-shots
// on a pool of channels, named looping sources on channels of their own. makeAudio() falls
// back to silence (RecordingAudio) when there is no audio device.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/audio.h"

namespace xq {

class SdlAudio : public Audio {
public:
    static constexpr int kChannels = 32;
    static constexpr int kLoopChannels = 4;  // reserved for the named looping sources

    // Opens the device; throws std::runtime_error when there is none or sounds.json is bad.
    explicit SdlAudio(const std::filesystem::path& soundsDir);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void playOneShot(const std::string& clip) override;
    void startLoop(const std::string& source, const std::string& clip) override;
    void stopLoop(const std::string& source) override;
    bool isLooping(const std::string& source) const override;
    void setMasterVolume(float volume) override;

    bool knows(const std::string& clip) const { return files_.count(clip) > 0; }

private:
    void* chunk(const std::string& clip);  // Mix_Chunk*, loaded on first use
    std::map<std::string, std::filesystem::path> files_;
    std::map<std::string, void*> chunks_;
    std::map<std::string, int> loops_;  // source -> channel
    std::set<std::string> warned_;
};

// The device when there is one, else a silent stand-in (with a log line).
std::unique_ptr<Audio> makeAudio(const std::filesystem::path& soundsDir);

// Clip names listed in <soundsDir>/sounds.json; throws std::runtime_error on a bad file.
std::map<std::string, std::filesystem::path> readSoundList(const std::filesystem::path& soundsDir);

}  // namespace xq
