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

#include "raycast/fold_maxima.h"
#include "raycast/voxel_span.h"
#include "volume/volume_source.h"
#include "volume/voxel_reader.h"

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

inline void Prefetch(const void* data, std::size_t bytes) {
    const auto* p = static_cast<const char*>(data);
    for (std::size_t at = 0; at < bytes; at += 64)
        __builtin_prefetch(p + at);
}

// One plane's row of a one-channel run, fused: the window test, the
// combination and the note of a passing voxel in one loop.
template <class P, int Method, class Extreme, class Sum, class InWindow>
void CombineSingleChannel(const P* __restrict src, std::size_t n, bool everyPass,
                          const InWindow& inWindow, Extreme* __restrict e, Sum* __restrict sum,
                          std::uint32_t* __restrict count, std::uint8_t* __restrict seen) {
    if constexpr (Method == kMaximumIntensity) {
        if (everyPass) {
            for (std::size_t x = 0; x < n; ++x) {
                const Extreme v = Extreme(src[x]);
                e[x] = v > e[x] ? v : e[x];
            }
        } else {
            for (std::size_t x = 0; x < n; ++x) {
                const Extreme v = Extreme(src[x]);
                const Extreme larger = v > e[x] ? v : e[x];
                e[x] = inWindow(src[x]) ? larger : e[x];
            }
        }
    } else if constexpr (Method == kMinimumIntensity) {
        for (std::size_t x = 0; x < n; ++x) {
            const Extreme v = Extreme(src[x]);
            const bool p = everyPass || inWindow(src[x]);
            const Extreme smaller = v < e[x] ? v : e[x];
            e[x] = p ? smaller : e[x];
            seen[x] |= std::uint8_t(p);
        }
    } else if constexpr (Method == kFirstIntersection) {
        for (std::size_t x = 0; x < n; ++x) {
            const bool p = everyPass || inWindow(src[x]);
            e[x] = p && !seen[x] ? Extreme(src[x]) : e[x];
            seen[x] |= std::uint8_t(p);
        }
    } else {
        for (std::size_t x = 0; x < n; ++x) {
            const bool p = everyPass || inWindow(src[x]);
            sum[x] += p ? Sum(src[x]) : Sum(0);
            count[x] += std::uint32_t(p);
        }
    }
}

// One plane's rows of a run of several channels: a voxel passes when any of
// its channels lies in the window; then every channel takes part.
template <class P, int Method, class Row, class Extreme, class Sum, class InWindow>
void CombineChannels(const Row& row, int channels, std::size_t n, const InWindow& inWindow,
                     std::uint8_t* __restrict pass, Extreme* extremes, Sum* sums,
                     std::uint32_t* __restrict count, std::uint8_t* __restrict seen) {
    {
        const P* __restrict src = row(0);
        for (std::size_t x = 0; x < n; ++x)
            pass[x] = std::uint8_t(inWindow(src[x]));
    }
    for (int c = 1; c < channels; ++c) {
        const P* __restrict src = row(c);
        for (std::size_t x = 0; x < n; ++x)
            pass[x] |= std::uint8_t(inWindow(src[x]));
    }
    for (int c = 0; c < channels; ++c) {
        const P* __restrict src = row(c);
        const std::size_t base = std::size_t(c) * n;
        if constexpr (Method == kMaximumIntensity) {
            Extreme* __restrict e = extremes + base;
            for (std::size_t x = 0; x < n; ++x) {
                const Extreme v = Extreme(src[x]);
                const Extreme larger = v > e[x] ? v : e[x];
                e[x] = pass[x] ? larger : e[x];
            }
        } else if constexpr (Method == kMinimumIntensity) {
            Extreme* __restrict e = extremes + base;
            for (std::size_t x = 0; x < n; ++x) {
                const Extreme v = Extreme(src[x]);
                const Extreme smaller = v < e[x] ? v : e[x];
                e[x] = pass[x] ? smaller : e[x];
            }
        } else if constexpr (Method == kFirstIntersection) {
            Extreme* __restrict e = extremes + base;
            for (std::size_t x = 0; x < n; ++x)
                e[x] = pass[x] & !seen[x] ? Extreme(src[x]) : e[x];
        } else {
            Sum* __restrict sum = sums + base;
            for (std::size_t x = 0; x < n; ++x)
                sum[x] += pass[x] ? Sum(src[x]) : Sum(0);
        }
    }
    if constexpr (Method == kOpacityBlending) {
        for (std::size_t x = 0; x < n; ++x)
            count[x] += pass[x];
    } else {
        for (std::size_t x = 0; x < n; ++x)
            seen[x] |= pass[x];
    }
}

// Whether a run's first ray lies inside the section box's x and y bounds
// (the run lies on one side of them).
inline bool RunInSectionXY(const VolumeSource& vs, const VoxelSpan& first) {
    return first.y0 >= vs.sectionY0 && first.y0 <= vs.sectionY1 && first.x0 >= vs.sectionX0 &&
           first.x0 <= vs.sectionX1;
}

// The window as a range of integer pixel values [low, high]; false when it
// holds none.
template <class P> bool IntegerWindow(const VolumeSource& vs, P& low, P& high) {
    const double lo = std::ceil(vs.windowLow);
    const double hi = std::floor(vs.windowHigh);
    constexpr double top = double(std::numeric_limits<P>::max());
    if (!(lo <= hi) || hi < 0.0 || lo > top)
        return false;
    low = P(std::max(lo, 0.0));
    high = P(std::min(hi, top));
    return true;
}

// The planes a run's rays cross inside the section box, in the rays'
// order: f(row) for each, row(c) giving channel c's row of the run.
template <class P, class F>
void ForEachRunPlane(const VolumeSource& vs, const VoxelSpan& first, std::size_t n, F&& f) {
    const int channels = vs.channels;
    const std::size_t offset =
        std::size_t(first.y0) * std::size_t(vs.width) + std::size_t(first.x0);
    const int step = first.z1 < first.z0 ? -1 : 1;
    for (int z = first.z0;; z += step) {
        const int plane = vs.depth - 1 - z;
        if (plane >= vs.sectionZ0 && plane <= vs.sectionZ1) {
            const void* const* planes =
                vs.slices.data() + std::size_t(plane) * std::size_t(channels);
            auto row = [&](int c) { return static_cast<const P*>(planes[c]) + offset; };
            // The next plane's rows lie a plane away: ask for them while this
            // one is combined, as no prefetcher guesses that stride.
            if (z != first.z1) {
                const int next = plane - step;
                if (next >= 0 && next < vs.depth)
                    for (int c = 0; c < channels; ++c)
                        Prefetch(static_cast<const P*>(
                                     vs.slices[std::size_t(next) * std::size_t(channels) +
                                               std::size_t(c)]) +
                                     offset,
                                 n * sizeof(P));
            }
            f(row);
        }
        if (z == first.z1)
            break;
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
    if (!RunInSectionXY(vs, first))
        return;
    P low{}, high{};
    if constexpr (kInteger)
        if (!IntegerWindow(vs, low, high))
            return;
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

    // Every sample of the type lies in the window: no test per voxel.
    bool everyPass = false;
    if constexpr (kInteger)
        everyPass = low == 0 && high == std::numeric_limits<P>::max();
    ForEachRunPlane<P>(vs, first, n, [&](auto row) {
        if (channels == 1)
            CombineSingleChannel<P, Method>(row(0), n, everyPass, inWindow, extremes.data(),
                                            sums.data(), counts.data(), seen.data());
        else
            CombineChannels<P, Method>(row, channels, n, inWindow, pass.data(), extremes.data(),
                                       sums.data(), counts.data(), seen.data());
    });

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

// The maxima of a one-channel run of integer pixels in the pixels' own
// type, into maxima[0, length): what CastColumnRun gives for maximum
// intensity, before the values become doubles.
template <class P>
void FoldColumnRunMaxima(const VolumeSource& vs, const VoxelSpan& first, int length,
                         P* __restrict maxima) {
    static_assert(std::is_integral_v<P>);
    const std::size_t n = std::size_t(length);
    std::fill_n(maxima, n, P(0));
    P low{}, high{};
    if (!RunInSectionXY(vs, first) || !IntegerWindow(vs, low, high))
        return;
    const bool everyPass = low == 0 && high == std::numeric_limits<P>::max();
    auto inWindow = [&](P v) { return (v >= low) & (v <= high); };
    ForEachRunPlane<P>(vs, first, n, [&](auto row) {
        if (everyPass)
            FoldMaxima(maxima, row(0), n);
        else
            CombineSingleChannel<P, kMaximumIntensity, P, std::uint64_t>(
                row(0), n, false, inWindow, maxima, nullptr, nullptr, nullptr);
    });
}

} // namespace volrender
