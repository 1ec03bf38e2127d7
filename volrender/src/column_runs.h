// Rays that each walk one voxel column (entry and exit differ in z only)
// and lie side by side along a voxel row: taken plane by plane over the
// whole run, each pixel keeping its own extremes, sums, counts or first
// value, so that a plane's row is read once, contiguously, for all of them.
// The planes are visited in each ray's own order, so every pixel gets what
// its ray alone would give.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "ray_caster.h"
#include "voxel_reader.h"

namespace volrender {

inline constexpr int kShortestColumnRun = 4;

template <class Reader> inline constexpr bool kColumnRunReader = !Reader::kColour && !Reader::kZero;

// How many pixels from the first form one run (0 when the first takes no
// part in one): each hits, walks one column of the same voxel row over the
// same planes, the next column each time, and lies on the same side of the
// section box's x bounds.
template <class Reader, int Method>
int ColumnRunLength(const VolumeSource& vs, const VoxelSpan* spans, const char* hits, int most) {
    if constexpr (!kColumnRunReader<Reader> || Method < 0) {
        return 0;
    } else {
        auto column = [&](int k) {
            return hits[k] && spans[k].x0 == spans[k].x1 && spans[k].y0 == spans[k].y1;
        };
        if (most < kShortestColumnRun || !column(0))
            return 0;
        auto inSectionX = [&](int x) { return x >= vs.sectionX0 && x <= vs.sectionX1; };
        const VoxelSpan& first = spans[0];
        const bool firstInside = inSectionX(first.x0);
        int k = 1;
        while (k < most && column(k) && spans[k].y0 == first.y0 && spans[k].z0 == first.z0 &&
               spans[k].z1 == first.z1 && spans[k].x0 == first.x0 + k &&
               inSectionX(spans[k].x0) == firstInside)
            ++k;
        return k >= kShortestColumnRun ? k : 0;
    }
}

template <class Reader, int Method>
void CastColumnRunOf(const VolumeSource& vs, const VoxelSpan& first, int length, double* results) {
    using P = typename Reader::Pixel;
    constexpr bool kInteger = std::is_integral_v<P>;
    // Extremes in the pixel's own type for integer pixels (every value is
    // below the 2^30 start of a minimum), else in double.
    using Extreme = std::conditional_t<kInteger, P, double>;
    using Sum = std::conditional_t<kInteger, std::uint64_t, double>;
    const int y = first.y0;
    if (y < vs.sectionY0 || y > vs.sectionY1 || first.x0 < vs.sectionX0 || first.x0 > vs.sectionX1)
        return;
    P low{}, high{};
    if constexpr (kInteger) {
        const double lo = std::ceil(vs.windowLow);
        const double hi = std::floor(vs.windowHigh);
        constexpr double top = double(std::numeric_limits<P>::max());
        if (!(lo <= hi) || hi < 0.0 || lo > top)
            return;
        low = P(std::max(lo, 0.0));
        high = P(std::min(hi, top));
    }
    const double windowLow = vs.windowLow, windowHigh = vs.windowHigh;
    auto inWindow = [&](P v) {
        if constexpr (kInteger)
            return (v >= low) & (v <= high);
        else
            return (double(v) >= windowLow) & (double(v) <= windowHigh);
    };

    const std::size_t n = std::size_t(length);
    const int channels = vs.channels;
    std::vector<Extreme> extremes;
    std::vector<Sum> sums;
    std::vector<std::uint32_t> counts;
    std::vector<std::uint8_t> seen(n, 0); // a voxel passed (minimum, first value)
    std::vector<std::uint8_t> pass(n);
    if constexpr (Method == kMaximumIntensity)
        extremes.assign(n * std::size_t(channels), Extreme(0));
    else if constexpr (Method == kMinimumIntensity)
        extremes.assign(n * std::size_t(channels),
                        kInteger ? Extreme(std::numeric_limits<P>::max()) : Extreme(1073741824.0));
    else if constexpr (Method == kFirstIntersection)
        extremes.assign(n * std::size_t(channels), Extreme(0));
    else {
        sums.assign(n * std::size_t(channels), Sum(0));
        counts.assign(n, 0);
    }

    const std::size_t offset = std::size_t(y) * std::size_t(vs.width) + std::size_t(first.x0);
    const int step = first.z1 < first.z0 ? -1 : 1;
    for (int z = first.z0;; z += step) {
        const int plane = vs.depth - 1 - z;
        if (plane >= vs.sectionZ0 && plane <= vs.sectionZ1) {
            const void* const* planes =
                vs.slices.data() + std::size_t(plane) * std::size_t(channels);
            auto row = [&](int c) { return static_cast<const P*>(planes[c]) + offset; };
            {
                const P* __restrict src = row(0);
                std::uint8_t* __restrict p = pass.data();
                for (std::size_t x = 0; x < n; ++x)
                    p[x] = std::uint8_t(inWindow(src[x]));
            }
            for (int c = 1; c < channels; ++c) {
                const P* __restrict src = row(c);
                std::uint8_t* __restrict p = pass.data();
                for (std::size_t x = 0; x < n; ++x)
                    p[x] |= std::uint8_t(inWindow(src[x]));
            }
            for (int c = 0; c < channels; ++c) {
                const P* __restrict src = row(c);
                const std::uint8_t* __restrict p = pass.data();
                const std::size_t base = std::size_t(c) * n;
                if constexpr (Method == kMaximumIntensity) {
                    Extreme* __restrict e = extremes.data() + base;
                    for (std::size_t x = 0; x < n; ++x) {
                        const Extreme v = Extreme(src[x]);
                        const Extreme larger = v > e[x] ? v : e[x];
                        e[x] = p[x] ? larger : e[x];
                    }
                } else if constexpr (Method == kMinimumIntensity) {
                    Extreme* __restrict e = extremes.data() + base;
                    for (std::size_t x = 0; x < n; ++x) {
                        const Extreme v = Extreme(src[x]);
                        const Extreme smaller = v < e[x] ? v : e[x];
                        e[x] = p[x] ? smaller : e[x];
                    }
                } else if constexpr (Method == kFirstIntersection) {
                    Extreme* __restrict e = extremes.data() + base;
                    const std::uint8_t* __restrict s = seen.data();
                    for (std::size_t x = 0; x < n; ++x)
                        e[x] = p[x] & !s[x] ? Extreme(src[x]) : e[x];
                } else {
                    Sum* __restrict sum = sums.data() + base;
                    for (std::size_t x = 0; x < n; ++x)
                        sum[x] += p[x] ? Sum(src[x]) : Sum(0);
                }
            }
            std::uint8_t* __restrict s = seen.data();
            const std::uint8_t* __restrict p = pass.data();
            if constexpr (Method == kOpacityBlending) {
                std::uint32_t* __restrict count = counts.data();
                for (std::size_t x = 0; x < n; ++x)
                    count[x] += p[x];
            } else {
                for (std::size_t x = 0; x < n; ++x)
                    s[x] |= p[x];
            }
        }
        if (z == first.z1)
            break;
    }

    for (std::size_t x = 0; x < n; ++x)
        for (int c = 0; c < channels; ++c) {
            const std::size_t at = std::size_t(c) * n + x;
            double value = 0.0;
            if constexpr (Method == kMaximumIntensity)
                value = double(extremes[at]);
            else if constexpr (Method == kMinimumIntensity)
                value = seen[x] && double(extremes[at]) < 1073741824.0 ? double(extremes[at]) : 0.0;
            else if constexpr (Method == kFirstIntersection)
                value = seen[x] ? double(extremes[at]) : 0.0;
            else
                value = counts[x] > 0 ? double(sums[at]) / double(counts[x]) : 0.0;
            results[x * std::size_t(channels) + std::size_t(c)] = value;
        }
}

// The results of the run's `length` pixels, components per pixel, into
// `results` (left as zeros where nothing passes).
template <class Reader, int Method>
void CastColumnRun(const VolumeSource& vs, const VoxelSpan& first, int length, double* results) {
    if constexpr (kColumnRunReader<Reader> && Method >= 0)
        CastColumnRunOf<Reader, Method>(vs, first, length, results);
}

} // namespace volrender
