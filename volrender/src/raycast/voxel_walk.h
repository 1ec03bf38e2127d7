// The voxels a ray visits between its entry and exit voxels: the 3-D
// Bresenham line along the span's driving axis. Two forms give the same
// voxels in the same order: the stepwise one with its error terms, and one
// that keeps each other axis's position in 32.32 fixed point, so that no
// step waits on a data-dependent branch or on the step before it.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "raycast/voxel_span.h"

namespace volrender {

// The driving axis of a span: x when its length is the largest, else y
// when its is, else z; f.template operator()<K>() is called with it.
template <class F> void WithDrivingAxis(const VoxelSpan& span, F&& f) {
    const int ax = std::abs(span.x1 - span.x0), ay = std::abs(span.y1 - span.y0),
              az = std::abs(span.z1 - span.z0);
    if (ax >= ay && ax >= az)
        f.template operator()<0>();
    else if (ay >= ax && ay >= az)
        f.template operator()<1>();
    else
        f.template operator()<2>();
}

// The 3-D Bresenham line from entry to exit with driving axis K: each voxel
// goes to combine(x, y, z) until it answers true (stop the ray); when the
// walk ran to its end the exit voxel is combined too (a ray of length 0
// combines one voxel).
template <int K, class Combine> void WalkVoxelsStepwise(const VoxelSpan& span, Combine&& combine) {
    constexpr int I = K == 0 ? 1 : 0; // first other axis
    constexpr int J = K == 2 ? 1 : 2; // second other axis
    int p[3] = {span.x0, span.y0, span.z0};
    const int end[3] = {span.x1, span.y1, span.z1};
    int a[3], s[3];
    for (int axis = 0; axis < 3; ++axis) {
        a[axis] = std::abs(end[axis] - p[axis]);
        s[axis] = end[axis] < p[axis] ? -1 : 1;
    }
    const int m = a[K];
    int ep = 2 * a[I] - m;
    int eq = 2 * a[J] - m;
    for (int n = 0; n < m; ++n) {
        if (combine(p[0], p[1], p[2]))
            return;
        if (ep > 0) {
            p[I] += s[I];
            ep -= 2 * m;
        }
        if (eq > 0) {
            p[J] += s[J];
            eq -= 2 * m;
        }
        ep += 2 * a[I];
        eq += 2 * a[J];
        p[K] += s[K];
    }
    combine(span.x1, span.y1, span.z1);
}

// The longest walk the fixed-point form takes: after n steps its position
// is off by less than (n + 1) / 2^32, which must stay below the 1 / (2m)
// between the line's exact positions. Longer walks go stepwise.
inline constexpr int kLongestFixedPointWalk = 32768;

// An other axis of a walk of m steps in 32.32 fixed point: before step n the
// Bresenham line has moved floor((2an + m - 1) / 2m) voxels along it (a the
// axis's length), which start + n x step gives from above, never reaching
// the next multiple of 1 / 2m.
struct FixedPointAxis {
    std::int64_t position = 0;
    std::int64_t step = 0;

    FixedPointAxis(int start, int length, int direction, int m) {
        constexpr std::uint64_t kOne = std::uint64_t(1) << 32;
        position = std::int64_t(std::uint64_t(std::uint32_t(start)) << 32);
        if (m == 0)
            return;
        const auto um = std::uint64_t(m), ua = std::uint64_t(length);
        if (direction > 0) {
            position += std::int64_t((std::uint64_t(m - 1) * kOne + 2 * um - 1) / (2 * um));
            step = std::int64_t((ua * kOne + um - 1) / um);
        } else {
            // start - floor(q) is floor(start + 1 - 1/2m - q) for q a multiple
            // of 1/2m: the fraction 1/2 at n = 0, then down by a/m a step.
            position += std::int64_t(kOne / 2);
            step = -std::int64_t(ua * kOne / um);
        }
    }
    int voxel() const { return int(position >> 32); }
};

// The voxels of WalkVoxelsStepwise, in its order, to the same stop.
template <int K, class Combine> void WalkVoxels(const VoxelSpan& span, Combine&& combine) {
    constexpr int I = K == 0 ? 1 : 0;
    constexpr int J = K == 2 ? 1 : 2;
    const int start[3] = {span.x0, span.y0, span.z0};
    const int end[3] = {span.x1, span.y1, span.z1};
    int a[3], s[3];
    for (int axis = 0; axis < 3; ++axis) {
        a[axis] = std::abs(end[axis] - start[axis]);
        s[axis] = end[axis] < start[axis] ? -1 : 1;
    }
    const int m = a[K];
    if (m > kLongestFixedPointWalk) {
        WalkVoxelsStepwise<K>(span, combine);
        return;
    }
    FixedPointAxis pi(start[I], a[I], s[I], m), pj(start[J], a[J], s[J], m);
    int pk = start[K];
    const int sk = s[K];
    for (int n = 0; n <= m; ++n) {
        int p[3];
        p[I] = pi.voxel();
        p[J] = pj.voxel();
        p[K] = pk;
        if (combine(p[0], p[1], p[2]))
            return;
        pi.position += pi.step;
        pj.position += pj.step;
        pk += sk;
    }
}

} // namespace volrender
