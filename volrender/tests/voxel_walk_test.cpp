// The fixed-point line walk against the stepwise Bresenham walk: the same
// voxels in the same order for spans in every direction, at the longest
// walk it takes and beyond, and the same stop when a voxel ends the ray.
#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "raycast/voxel_walk.h"
#include "testsupport/testsupport.h"

namespace voxel_walk_test {

using Voxel = std::array<int, 3>;

// The voxels each walk gives, stopped after `stopAfter` voxels when >= 0.
template <bool kStepwise> std::vector<Voxel> Walk(const volrender::VoxelSpan& span, int stopAfter) {
    std::vector<Voxel> voxels;
    auto combine = [&](int x, int y, int z) {
        voxels.push_back({x, y, z});
        return int(voxels.size()) == stopAfter;
    };
    volrender::WithDrivingAxis(span, [&]<int K>() {
        if constexpr (kStepwise)
            volrender::WalkVoxelsStepwise<K>(span, combine);
        else
            volrender::WalkVoxels<K>(span, combine);
    });
    return voxels;
}

void ExpectSameWalk(const volrender::VoxelSpan& span, int stopAfter = -1) {
    const std::vector<Voxel> stepwise = Walk<true>(span, stopAfter);
    const std::vector<Voxel> fixed = Walk<false>(span, stopAfter);
    const auto [f, w] = std::mismatch(fixed.begin(), fixed.end(), stepwise.begin(), stepwise.end());
    EXPECT_TRUE(f == fixed.end() && w == stepwise.end())
        << "voxel " << (f - fixed.begin()) << " of " << span.x0 << "," << span.y0 << "," << span.z0
        << " to " << span.x1 << "," << span.y1 << "," << span.z1;
}

TEST(VoxelWalk, FixedPointGivesTheBresenhamVoxelsInEveryDirection) {
    const volrender::VoxelSpan table[] = {
        {5, 5, 5, 5, 5, 5},         // length 0: one voxel
        {0, 0, 0, 1, 1, 1},         // the diagonal, ties going to x
        {0, 0, 0, 0, 7, 7},         // a tie between y and z
        {9, 0, 3, 0, 9, 3},         // x falling, y rising at the same rate
        {0, 0, 0, 255, 1, 0},       // nearly along x
        {255, 255, 255, 0, 254, 1}, // every axis falling or crossing
        {3, 200, 17, 4, 0, 15},     // y driving, falling
        {10, 20, 255, 40, 2, 0},    // z driving, falling
        {0, 0, 0, 2, 3, 5},
    };
    for (const auto& span : table)
        ExpectSameWalk(span);

    std::mt19937 random(71);
    std::uniform_int_distribution<int> coordinate(0, 299);
    for (int i = 0; i < 5000; ++i)
        ExpectSameWalk({coordinate(random), coordinate(random), coordinate(random),
                        coordinate(random), coordinate(random), coordinate(random)});
}

TEST(VoxelWalk, LongestFixedPointWalksAndLongerOnesMatch) {
    // The fixed-point error grows with the walk: the longest it takes, with
    // other-axis lengths that put exact positions as close to a voxel edge
    // as they come, and one step longer (stepwise).
    const int longest = volrender::kLongestFixedPointWalk;
    std::mt19937 random(7);
    std::vector<int> lengths = {1,           2,      longest / 3, longest / 2, longest / 2 + 1,
                                longest - 1, longest};
    std::uniform_int_distribution<int> any(0, longest);
    for (int i = 0; i < 8; ++i)
        lengths.push_back(any(random));
    for (const int a : lengths) {
        ExpectSameWalk({0, 0, 0, longest, a, longest - a});
        ExpectSameWalk({a, longest, 3, 0, 0, a / 2 + 3});
    }
    ExpectSameWalk({0, 0, 0, longest + 1, longest / 3, 2});
}

TEST(VoxelWalk, StopsWhereTheStepwiseWalkStops) {
    const volrender::VoxelSpan span{2, 50, 9, 40, 3, 30};
    for (const int stop : {1, 2, 17, 47, 48})
        ExpectSameWalk(span, stop);
    // A stop at the exit voxel, and a walk that no voxel stops.
    EXPECT_EQ(Walk<false>(span, 48).back(), (Voxel{40, 3, 30}));
    EXPECT_EQ(Walk<false>(span, -1).size(), 48u);
}

} // namespace voxel_walk_test
