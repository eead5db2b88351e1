// The choices made for every table the app opens (the level editor's flag, the computer's
// pause, the seed of its replies): one object per registration, so nothing outlives an engine.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ai/ai.h"

namespace xq {

class Node;

struct TableOptions {
    // Set by the level editor when it saves; every endgame then loads "canju0".
    bool IsEditor = false;
    // Carries out the computer's pause before its reply (on the search's worker thread).
    AI::Sleeper pause = AI::Sleep;
    // The computer picks one of several equal replies (the opening list) at random; a seed
    // makes a game reproducible.
    std::optional<uint32_t> replySeed;
    // Seeds the ready screen's draw of opponents and of the moment one is found.
    std::optional<uint32_t> readySeed;
    // Plays a rewarded video for owner and answers "SHOW", "FAILED" or "ABANDON"; the ad
    // controller's video when not given.
    std::function<void(Node* owner, std::function<void(std::string)>)> showVideo;
};

}  // namespace xq
