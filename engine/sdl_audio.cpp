/*
 * Plays named clips through SDL_mixer. The sound list maps names to files when the object is
 * built, and a clip is loaded the first time it is asked for, then kept until destruction.
 * One-shots go to any free channel of the general pool, while each loop is tracked by its source
 * name on a reserved channel. The loop table can lag behind the mixer, so a loop counts as running
 * only if its channel is still playing.
 */
#include "engine/sdl_audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/log.h"
#include "engine/manifest.h"

namespace xq {

std::map<std::string, std::filesystem::path> readSoundList(const std::filesystem::path& dir) {
    std::filesystem::path file = dir / "sounds.json";
    const nlohmann::json sounds = readManifest(file, "sounds", "sound list");
    std::map<std::string, std::filesystem::path> out;
    for (auto& [name, v] : sounds.items()) {
        if (!v.is_object() || !v.contains("file") || !v["file"].is_string())
            throw std::runtime_error(file.string() + ": sound \"" + name + "\" needs a \"file\"");
        out[name] = dir / v["file"].get<std::string>();
    }
    return out;
}

// The list is read before the device is touched, so a bad one throws with nothing to undo.
SdlAudio::SdlAudio(const std::filesystem::path& soundsDir) : files_(readSoundList(soundsDir)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw std::runtime_error(std::string("no audio: ") + SDL_GetError());
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        // Copied before the shutdown below, which may change SDL's error text. That shutdown is
        // done by hand because the destructor does not run when a constructor throws.
        std::string why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error("no audio device: " + why);
    }
    // Reserving takes the lowest channels: 0 to 3 are for loops, 4 to 35 for one-shots.
    Mix_AllocateChannels(kChannels + kLoopChannels);
    Mix_ReserveChannels(kLoopChannels);  // one-shots never steal a loop's channel
}

SdlAudio::~SdlAudio() {
    // Playback stops before the chunks it reads are freed, and the chunks go before the mixer
    // closes.
    Mix_HaltChannel(-1);
    for (auto& [name, c] : chunks_)
        if (c) Mix_FreeChunk(static_cast<Mix_Chunk*>(c));
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void* SdlAudio::chunk(const std::string& clip) {
    if (auto it = chunks_.find(clip); it != chunks_.end()) return it->second;
    Mix_Chunk* c = nullptr;
    auto f = files_.find(clip);
    if (f == files_.end()) {
        if (warned_.insert(clip).second) logWarning("audio: no sound named \"" + clip + "\"");
        return nullptr;
    }
    c = Mix_LoadWAV(f->second.c_str());
    if (!c) logWarning("audio: cannot load " + f->second.string() + ": " + Mix_GetError());
    // A failed load is stored as null too, so it is neither retried nor logged again. Unknown
    // names are not stored; warned_ limits them to one warning.
    chunks_[clip] = c;
    return c;
}

void SdlAudio::playOneShot(const std::string& clip) {
    if (auto* c = static_cast<Mix_Chunk*>(chunk(clip)))
        // All channels busy: the clip is dropped, as a phone's mixer would.
        Mix_PlayChannel(-1, c, 0);
}

void SdlAudio::startLoop(const std::string& source, const std::string& clip) {
    if (isLooping(source)) return;
    auto* c = static_cast<Mix_Chunk*>(chunk(clip));
    if (!c) return;
    // Forgets loops whose channel has gone quiet, so that the search below can hand the channel
    // out again.
    std::erase_if(loops_, [](const auto& kv) { return !Mix_Playing(kv.second); });
    for (int ch = 0; ch < kLoopChannels; ++ch) {
        bool taken = std::any_of(loops_.begin(), loops_.end(),
                                 [&](const auto& kv) { return kv.second == ch; });
        if (taken) continue;
        // Recorded only when the mixer really started on this channel, so a failed start leaves
        // the source free to try again.
        if (Mix_PlayChannel(ch, c, -1) == ch) loops_[source] = ch;
        return;
    }
    logWarning("audio: no free loop channel for \"" + source + "\"");
}

void SdlAudio::stopLoop(const std::string& source) {
    auto it = loops_.find(source);
    if (it == loops_.end()) return;
    Mix_HaltChannel(it->second);
    loops_.erase(it);
}

bool SdlAudio::isLooping(const std::string& source) const {
    auto it = loops_.find(source);
    return it != loops_.end() && Mix_Playing(it->second);
}

void SdlAudio::setMasterVolume(float v) {
    // Out-of-range volumes are clamped first; 0.5 becomes 64 of SDL_mixer's 128.
    Mix_MasterVolume(static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

// A bad sound list ends in silence just as a missing device does, since both arrive here as
// exceptions.
std::unique_ptr<Audio> makeAudio(const std::filesystem::path& soundsDir) {
    try {
        return std::make_unique<SdlAudio>(soundsDir);
    } catch (const std::exception& e) {
        logWarning(std::string("audio: silent, ") + e.what());
        return std::make_unique<RecordingAudio>();
    }
}

}  // namespace xq
