// The choices made for every table the app opens (the level editor's flag, the computer's
// pause, the seed of its replies): one object per registration, so nothing outlives an engine.
#pragma once

#include <cstdint>
#include <optional>

#include "ai/ai.h"

namespace xq {

struct TableOptions {
    // Set by the level editor when it saves; every endgame then loads "canju0".
    bool IsEditor = false;
    // Carries out the computer's pause before its reply (on the search's worker thread).
    AI::Sleeper pause = AI::Sleep;
    // The computer picks one of several equal replies (the opening list) at random; a seed
    // makes a game reproducible.
    std::optional<uint32_t> replySeed;
};

}  // namespace xq
