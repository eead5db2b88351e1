// The audio device opened on its own thread: what is asked for before it is open. The opening
// is held on a latch, so nothing here depends on how fast a thread runs.
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "engine/deferred_audio.h"

namespace xqtest {
using namespace xq;
namespace {

// An opening that waits for release() and then hands over a RecordingAudio to look into.
struct HeldOpening {
    std::promise<void> go;
    std::shared_future<void> gate = go.get_future().share();
    RecordingAudio* device = nullptr;
    DeferredAudio::Open open() {
        return [this, gate = gate] {
            gate.wait();
            auto d = std::make_unique<RecordingAudio>();
            device = d.get();
            return std::unique_ptr<Audio>(std::move(d));
        };
    }
    void release() { go.set_value(); }
};

TEST(DeferredAudio, LoopsAndVolumeAskedForBeforeTheOpeningCarryOverOneShotsDoNot) {
    HeldOpening held;
    DeferredAudio audio(held.open());
    EXPECT_FALSE(audio.isOpen());
    audio.playOneShot("button");
    audio.startLoop("music", "bgm");
    audio.startLoop("music", "other");  // already playing: unchanged
    audio.startLoop("beep", "di");
    audio.stopLoop("beep");
    audio.setMasterVolume(0);
    EXPECT_TRUE(audio.isLooping("music"));
    EXPECT_FALSE(audio.isLooping("beep"));
    held.release();
    audio.waitOpen();
    ASSERT_TRUE(audio.isOpen());
    ASSERT_NE(held.device, nullptr);
    EXPECT_TRUE(held.device->played.empty());
    EXPECT_EQ(held.device->loops, (std::map<std::string, std::string>{{"music", "bgm"}}));
    EXPECT_EQ(held.device->volume, 0);
    // Open: everything goes straight to the device.
    audio.playOneShot("put");
    audio.stopLoop("music");
    audio.setMasterVolume(1);
    EXPECT_EQ(held.device->played, std::vector<std::string>{"put"});
    EXPECT_TRUE(held.device->loops.empty());
    EXPECT_FALSE(audio.isLooping("music"));
    EXPECT_EQ(held.device->volume, 1);
}

TEST(DeferredAudio, AFailedOpeningIsSilenceThatStillAnswers) {
    const std::vector<DeferredAudio::Open> failures = {
        [] { return std::unique_ptr<Audio>(); },
        []() -> std::unique_ptr<Audio> { throw std::runtime_error("no audio device"); },
    };
    for (const auto& open : failures) {
        DeferredAudio audio(open);
        audio.startLoop("music", "bgm");
        audio.waitOpen();
        EXPECT_TRUE(audio.isLooping("music"));
        audio.playOneShot("button");
        audio.stopLoop("music");
        EXPECT_FALSE(audio.isLooping("music"));
    }
}

TEST(DeferredAudio, DestroyedWhileOpeningWaitsForTheOpening) {
    HeldOpening held;
    auto audio = std::make_unique<DeferredAudio>(held.open());
    audio->startLoop("music", "bgm");
    std::thread releaser([&] { held.release(); });
    audio.reset();  // joins the opening, which ends once released
    releaser.join();
    EXPECT_NE(held.device, nullptr);
}

}  // namespace
}  // namespace xqtest
