/*
 * Keeps sound requests usable while a thread opens the device: loops and the volume asked for
 * meanwhile are held as pending state. opened() replays them on the new device and publishes it
 * under the mutex the other calls take, so a request lands either in the pending state before the
 * handover or on the device after it.
 */
#include "engine/deferred_audio.h"

#include <exception>

#include "engine/log.h"

namespace xq {

DeferredAudio::DeferredAudio(Open open) {
    auto openDevice = [this, open = std::move(open)] {
        std::unique_ptr<Audio> device;
        try {
            device = open();
        } catch (const std::exception& e) {
            logWarning(std::string("audio: silent, ") + e.what());
        }
        // device_ must end up non-null even when opening failed, or waitOpen() would block for
        // good.
        opened(device ? std::move(device) : std::make_unique<RecordingAudio>());
    };
#ifdef __EMSCRIPTEN__
    // A browser's audio exists on its main thread only; opening it there costs no wait.
    openDevice();
#else
    thread_ = std::thread(std::move(openDevice));
#endif
}

DeferredAudio::~DeferredAudio() {
    // The thread may still call opened() on this object, so the members must outlive it.
    if (thread_.joinable()) thread_.join();
}

void DeferredAudio::opened(std::unique_ptr<Audio> device) {
    std::lock_guard lock(mutex_);
    if (volume_) device->setMasterVolume(*volume_);
    for (auto& [source, clip] : loops_) device->startLoop(source, clip);
    loops_.clear();
    device_ = std::move(device);
    open_.notify_all();
}

void DeferredAudio::playOneShot(const std::string& clip) {
    std::lock_guard lock(mutex_);
    if (device_) device_->playOneShot(clip);
}

// While pending, try_emplace keeps the first clip asked for on a source, just as a playing source
// ignores a second start.
void DeferredAudio::startLoop(const std::string& source, const std::string& clip) {
    std::lock_guard lock(mutex_);
    if (device_)
        device_->startLoop(source, clip);
    else
        loops_.try_emplace(source, clip);
}

void DeferredAudio::stopLoop(const std::string& source) {
    std::lock_guard lock(mutex_);
    if (device_)
        device_->stopLoop(source);
    else
        loops_.erase(source);
}

bool DeferredAudio::isLooping(const std::string& source) const {
    std::lock_guard lock(mutex_);
    return device_ ? device_->isLooping(source) : loops_.count(source) > 0;
}

void DeferredAudio::setMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    if (device_)
        device_->setMasterVolume(volume);
    else
        volume_ = volume;
}

void DeferredAudio::waitOpen() {
    std::unique_lock lock(mutex_);
    open_.wait(lock, [this] { return device_ != nullptr; });
}

bool DeferredAudio::isOpen() const {
    std::lock_guard lock(mutex_);
    return device_ != nullptr;
}

}  // namespace xq
