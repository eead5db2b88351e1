#include <gtest/gtest.h>

#include <set>

#include "ai/generator.h"
#include "ai/placement.h"
#include "ai/solver.h"
#include "tools/levels/level_file.h"

namespace {

constexpr int LEVELS = levels::GROUPS * levels::LEVELS_PER_GROUP;

XQ::Position load(int n) {
    XQ::Position p;
    std::string path = std::string(XQ_ASSETS_DIR) + "/levels/canju" + std::to_string(n) + ".json";
    auto err = xqcli::LoadLevel(path, p);
    EXPECT_FALSE(err) << err->message;
    return p;
}

TEST(ShippedLevels, KeepThePlacementRulesAndNeverRepeat) {
    std::set<std::string> keys;
    for (int n = 0; n <= LEVELS; ++n) {
        XQ::Position p = load(n);
        auto fault = levels::PlacementFault(p);
        EXPECT_FALSE(fault) << "canju" << n << ": " << *fault;
        if (n == 0) continue;
        EXPECT_TRUE(keys.insert(levels::CanonicalKey(p)).second)
            << "canju" << n << " repeats a level";
    }
}

// Every level of a group is a forced win no shorter than the group starts and no longer than it
// allows, and the shortest wins do not fall within the group. One case per group, so they run
// side by side.
class ShippedGroup : public testing::TestWithParam<int> {};

TEST_P(ShippedGroup, AreForcedWinsOfRisingLength) {
    const int group = GetParam();
    const levels::GroupBounds b = levels::BoundsOfGroup(group);
    int previous = 0;
    for (int n = (group - 1) * levels::LEVELS_PER_GROUP + 1; n <= group * levels::LEVELS_PER_GROUP;
         ++n) {
        levels::Solver solver;
        levels::Verdict v = solver.solve(load(n), b.hi);
        ASSERT_GE(v.winIn, b.lo) << "canju" << n;
        ASSERT_LE(v.winIn, b.hi) << "canju" << n;
        EXPECT_GE(v.winIn, previous) << "canju" << n << " is shorter than the level before";
        previous = v.winIn;
        // Every group is made of levels with a single winning first move: more than the 80 of
        // 100 that the set needs.
        EXPECT_EQ(v.firstMoves.size(), 1u) << "canju" << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, ShippedGroup, testing::Values(1, 2, 3, 4));

TEST(ShippedLevels, EditorsTestLevelIsAWin) {
    levels::Solver solver;
    EXPECT_TRUE(solver.winsWithin(load(0), 2));
}

TEST(ShippedLevels, FirstGroupOpensWithMatesInOne) {
    for (int n = 1; n <= 3; ++n) {
        levels::Solver solver;
        EXPECT_TRUE(solver.winsWithin(load(n), 1)) << "canju" << n;
    }
}

}  // namespace
