#include <gtest/gtest.h>

#include <set>

#include "tools/levels/generator.h"
#include "tools/levels/level_file.h"
#include "tools/levels/placement.h"
#include "tools/levels/solver.h"

namespace {

constexpr int LEVELS = levels::GROUPS * levels::LEVELS_PER_GROUP;

XQ::Position load(int n) {
    XQ::Position p;
    std::string path = std::string(XQ_ASSETS_DIR) + "/levels/canju" + std::to_string(n) + ".json";
    auto err = levels::LoadLevel(path, p);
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
        EXPECT_TRUE(keys.insert(levels::CanonicalKey(p)).second) << "canju" << n << " repeats a level";
    }
}

// Every level is a forced win no longer than its group allows, and no shorter than the group
// starts; the editor's test level is a win as well.
TEST(ShippedLevels, AreForcedWinsWithinTheirGroup) {
    int single = 0;
    int previous[levels::GROUPS + 1] = {};
    for (int n = 1; n <= LEVELS; ++n) {
        int group = levels::GroupOfLevel(n);
        levels::GroupBounds b = levels::BoundsOfGroup(group);
        levels::Solver solver;
        levels::Verdict v = solver.solve(load(n), b.hi);
        ASSERT_GE(v.winIn, b.lo) << "canju" << n;
        ASSERT_LE(v.winIn, b.hi) << "canju" << n;
        EXPECT_GE(v.winIn, previous[group]) << "canju" << n << " is shorter than the level before";
        previous[group] = v.winIn;
        single += v.firstMoves.size() == 1;
    }
    EXPECT_GE(single, 80);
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
