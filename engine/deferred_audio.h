// The audio device opened on a thread of its own: opening one takes a tenth of a second or more
// (a sound server, a driver that is not there), which the first frame must not wait for.
// One-shots asked for before the device is open are dropped: a sound belongs to the moment of
// its cause, and a click played late is worse than none (nothing the player does can come that
// early). Looping sources and the volume are state, not events: the device takes them over as
// they stand when it opens. In a browser the device opens at once, on the main thread, the only
// one that may reach the page's audio.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/audio.h"

namespace xq {

class DeferredAudio : public Audio {
public:
    // open runs on the thread; a null answer or a throw means silence (a RecordingAudio).
    using Open = std::function<std::unique_ptr<Audio>()>;
    explicit DeferredAudio(Open open);
    // Waits for an opening still under way, then closes the device.
    ~DeferredAudio() override;
    DeferredAudio(const DeferredAudio&) = delete;
    DeferredAudio& operator=(const DeferredAudio&) = delete;

    void playOneShot(const std::string& clip) override;
    void startLoop(const std::string& source, const std::string& clip) override;
    void stopLoop(const std::string& source) override;
    bool isLooping(const std::string& source) const override;
    void setMasterVolume(float volume) override;

    // Blocks until the device is open (or has fallen back to silence).
    void waitOpen();
    bool isOpen() const;

private:
    void opened(std::unique_ptr<Audio> device);

    mutable std::mutex mutex_;
    std::condition_variable open_;
    std::unique_ptr<Audio> device_;             // null until open
    std::map<std::string, std::string> loops_;  // source -> clip, asked for before the opening
    std::optional<float> volume_;
    std::thread thread_;
};

}  // namespace xq
