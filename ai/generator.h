// The level generator: samples positions from material recipes of a group, keeps those that
// keep the placement rules and whose shortest forced win lies in the group's range, and sorts
// them by that length. Same group, count and seed, same levels.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ai/solver.h"

namespace levels {

inline constexpr int GROUPS = 4;
inline constexpr int LEVELS_PER_GROUP = 25;

struct GroupBounds {
    int lo;  // shortest win at least this many red moves
    int hi;  // and at most this many
};
// Groups are 1..4: levels 1-25, 26-50, 51-75, 76-100.
GroupBounds BoundsOfGroup(int group);
int GroupOfLevel(int level);

struct GeneratedLevel {
    XQ::Position position;
    Verdict verdict;
};

struct GenerateOptions {
    int group = 1;
    int count = LEVELS_PER_GROUP;
    uint32_t seed = 1;
    bool singleFirstMove = true;    // keep only positions with one winning first move
    int mateInOne = 4;              // group 1: how many of the levels win in one move
    int exactly = 0;                // when set, only wins of exactly this many red moves
    uint64_t attempts = 2'000'000;  // gives up after this many sampled positions
    std::set<std::string> taken;    // canonical keys of levels that exist already
    std::function<void(const GeneratedLevel&)> onFound;
};

// Levels of one group in non-decreasing order of their shortest win.
std::vector<GeneratedLevel> Generate(const GenerateOptions& options);
// The deepest group grows from shorter wins by taking back a red move and black's reply.
std::vector<GeneratedLevel> GenerateByRetraction(const GenerateOptions& options);

}  // namespace levels
