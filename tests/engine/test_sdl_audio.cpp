// The SDL_mixer device on the dummy driver (no sound card needed), and silence without one.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine/sdl_audio.h"

namespace xqtest {
using namespace xq;
namespace {

const std::filesystem::path kSounds = std::filesystem::path(XQ_ASSETS_DIR) / "sounds";

TEST(SdlAudio, PlaysOneShotsAndNamedLoopsOnTheDummyDevice) {
    // SDL reads this variable when its audio starts, so it is set before the device is built; the
    // final 1 replaces a value already in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlAudio audio(kSounds);
    EXPECT_TRUE(audio.knows("button"));
    for (int i = 0; i < 40; ++i) audio.playOneShot("put");  // more than the channels
    audio.playOneShot("no_such_clip");
    audio.startLoop("music", "bgm");
    // Starting a running loop again must not stack a second one: the single stopLoop below has to
    // end it, while "beep" goes on.
    audio.startLoop("music", "bgm");
    audio.startLoop("beep", "di");
    EXPECT_TRUE(audio.isLooping("music"));
    EXPECT_TRUE(audio.isLooping("beep"));
    audio.stopLoop("music");
    EXPECT_FALSE(audio.isLooping("music"));
    EXPECT_TRUE(audio.isLooping("beep"));
    audio.startLoop("ghost", "no_such_clip");
    EXPECT_FALSE(audio.isLooping("ghost"));
    audio.setMasterVolume(0);
    audio.setMasterVolume(2);
}

TEST(SdlAudio, NoDeviceMeansSilenceNotACrash) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    auto audio = makeAudio(kSounds);
    ASSERT_NE(audio, nullptr);
    // The cast gives null for any other type, so this checks which device makeAudio fell back to.
    EXPECT_NE(dynamic_cast<RecordingAudio*>(audio.get()), nullptr);
    audio->playOneShot("button");
    audio->startLoop("music", "bgm");
    // With a usable driver named again, makeAudio must give the real device, so the earlier
    // failure does not stick.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_NE(dynamic_cast<SdlAudio*>(makeAudio(kSounds).get()), nullptr);
}

TEST(SdlAudio, EveryListedSoundFileExists) {
    auto list = readSoundList(kSounds);
    // Without a minimum, an empty list would pass the loop below unchecked.
    EXPECT_GE(list.size(), 20u);
    for (auto& [name, file] : list) EXPECT_TRUE(std::filesystem::is_regular_file(file)) << name;
}

}  // namespace
}  // namespace xqtest
