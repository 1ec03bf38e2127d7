// Rays that each walk one voxel column (entry and exit differ in z only)
// over the same planes, taken together plane by plane: each ray keeps its
// own extremes, sums, counts or first value, and each plane's voxels of the
// rays are read together, in runs of neighbouring voxels where the rays lie
// side by side. The planes are visited in each ray's own order, so every
// ray gets what it alone would give.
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

// The rays of a column block: they walk planes z0..z1 (z in the rays'
// order) and ray i reads each plane at its own offset. The offsets are
// given as runs of neighbouring voxels, the rays of one run after those of
// the run before; or, for rays spread thinly over their rows, one by one.
struct ColumnBlock {
    struct Run {
        std::size_t offset = 0; // of the run's first voxel in a plane
        std::size_t length = 0;
    };
    int z0 = 0, z1 = 0;
    std::vector<Run> runs;
    std::vector<std::size_t> gather; // when not empty: each ray's offset

    std::size_t rays() const {
        if (!gather.empty())
            return gather.size();
        std::size_t n = 0;
        for (const Run& run : runs)
            n += run.length;
        return n;
    }
};

// The number a block combines for each sample: the pixel itself where a
// voxel is one number per channel; bytes for colour (red, green, blue of
// each channel, copied out of the planes) and for the types read as 0.
template <class Reader>
using BlockSample =
    std::conditional_t<Reader::kColour || Reader::kZero, std::uint8_t, typename Reader::Pixel>;
template <class Reader> inline constexpr bool kCopiedSamples = Reader::kColour || Reader::kZero;

// How many pixels from the first form one run (0 when the first takes no
// part in one): each hits, walks one column of the same voxel row over the
// same planes, the next column each time, and lies on the same side of the
// section box's x bounds.
template <class Reader, int Method>
int ColumnRunLength(const VolumeSource& vs, const VoxelSpan* spans, const char* hits, int most) {
    if constexpr (Method < 0) {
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

// One plane's samples of a one-number block, fused: the window test, the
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

// One plane's samples of a block of several numbers a voxel (channels, or
// colour components): a voxel passes when any of its numbers lies in the
// window; then every number takes part. Number c of ray x sits at
// c * stride + x of the extremes and sums.
template <class P, int Method, class Row, class Extreme, class Sum, class InWindow>
void CombineChannels(const Row& row, int numbers, std::size_t n, std::size_t stride,
                     const InWindow& inWindow, std::uint8_t* __restrict pass, Extreme* extremes,
                     Sum* sums, std::uint32_t* __restrict count, std::uint8_t* __restrict seen) {
    {
        const P* __restrict src = row(0);
        for (std::size_t x = 0; x < n; ++x)
            pass[x] = std::uint8_t(inWindow(src[x]));
    }
    for (int c = 1; c < numbers; ++c) {
        const P* __restrict src = row(c);
        for (std::size_t x = 0; x < n; ++x)
            pass[x] |= std::uint8_t(inWindow(src[x]));
    }
    for (int c = 0; c < numbers; ++c) {
        const P* __restrict src = row(c);
        const std::size_t base = std::size_t(c) * stride;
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
                e[x] = (pass[x] & !seen[x]) ? Extreme(src[x]) : e[x];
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

// The samples of ray `ray` from plane `plane`'s voxel at `offset` into
// numbers[k * stride + ray] (k the sample's number within the voxel).
template <class Reader>
void CopySamples(const VolumeSource& vs, int plane, std::size_t offset, std::size_t count,
                 std::size_t ray, std::size_t stride, BlockSample<Reader>* numbers) {
    const int channels = vs.channels;
    for (int c = 0; c < channels; ++c) {
        if constexpr (Reader::kColour) {
            const auto* src =
                static_cast<const pixel::Bgr24*>(vs.slices[std::size_t(plane) * channels + c]) +
                offset;
            std::uint8_t* red = numbers + std::size_t(3 * c) * stride + ray;
            std::uint8_t* green = red + stride;
            std::uint8_t* blue = green + stride;
            for (std::size_t i = 0; i < count; ++i) {
                red[i] = src[i].red;
                green[i] = src[i].green;
                blue[i] = src[i].blue;
            }
        } else {
            const auto* src = static_cast<const BlockSample<Reader>*>(
                                  vs.slices[std::size_t(plane) * channels + c]) +
                              offset;
            std::copy_n(src, count, numbers + std::size_t(c) * stride + ray);
        }
    }
}

// The planes a block's rays cross inside the section box, in the rays'
// order: f(row, first, n) for each part of a plane, row(k) giving number
// k's samples of rays [first, first + n), until done() answers true after
// a plane. Runs of one number a voxel are read where they lie; other rays'
// samples are copied out first, the whole plane's at once.
template <class Reader, class F, class Done>
void ForEachBlockPlane(const VolumeSource& vs, const ColumnBlock& block, F&& f, Done&& done) {
    using S = BlockSample<Reader>;
    const int channels = vs.channels;
    const std::size_t rays = block.rays();
    const bool copied = kCopiedSamples<Reader> || !block.gather.empty();
    // Samples of the types read as 0 stay 0: no copy per plane.
    std::vector<S> numbers(copied ? rays * std::size_t(vs.components) : 0, S(0));
    auto copiedRow = [&](int k) -> const S* { return numbers.data() + std::size_t(k) * rays; };
    const int step = block.z1 < block.z0 ? -1 : 1;
    for (int z = block.z0;; z += step) {
        const int plane = vs.depth - 1 - z;
        if (plane >= vs.sectionZ0 && plane <= vs.sectionZ1) {
            const void* const* planes =
                vs.slices.data() + std::size_t(plane) * std::size_t(channels);
            // The next plane's rows lie a plane away: ask for them while this
            // one is combined, as no prefetcher guesses that stride. The
            // types read as 0 read nothing.
            const int next = plane - step;
            if (!Reader::kZero && z != block.z1 && next >= 0 && next < vs.depth &&
                block.gather.empty())
                for (int c = 0; c < channels; ++c)
                    for (const ColumnBlock::Run& run : block.runs)
                        Prefetch(static_cast<const typename Reader::Pixel*>(
                                     vs.slices[std::size_t(next) * std::size_t(channels) +
                                               std::size_t(c)]) +
                                     run.offset,
                                 run.length * sizeof(typename Reader::Pixel));
            if constexpr (Reader::kZero) {
                f(copiedRow, std::size_t(0), rays);
            } else if (!block.gather.empty()) {
                for (std::size_t i = 0; i < rays; ++i)
                    CopySamples<Reader>(vs, plane, block.gather[i], 1, i, rays, numbers.data());
                f(copiedRow, std::size_t(0), rays);
            } else if (copied) {
                std::size_t first = 0;
                for (const ColumnBlock::Run& run : block.runs) {
                    CopySamples<Reader>(vs, plane, run.offset, run.length, first, rays,
                                        numbers.data());
                    first += run.length;
                }
                f(copiedRow, std::size_t(0), rays);
            } else {
                std::size_t first = 0;
                for (const ColumnBlock::Run& run : block.runs) {
                    auto row = [&](int c) { return static_cast<const S*>(planes[c]) + run.offset; };
                    f(row, first, run.length);
                    first += run.length;
                }
            }
        }
        if (z == block.z1 || done())
            break;
    }
}

// The combined values of each ray of the block, `components` numbers a
// ray, into results[ray * components + k] (zeros where nothing passes).
template <class Reader, int Method>
void CastColumnBlock(const VolumeSource& vs, const ColumnBlock& block, double* results) {
    using P = BlockSample<Reader>;
    constexpr bool kInteger = std::is_integral_v<P>;
    // Extremes in the sample's own type for integer samples (every value is
    // below the 2^30 start of a minimum), else in double.
    using Extreme = std::conditional_t<kInteger, P, double>;
    using Sum = std::conditional_t<kInteger, std::uint64_t, double>;
    const std::size_t n = block.rays();
    const int numbers = vs.components;
    std::fill_n(results, n * std::size_t(numbers), 0.0);
    if constexpr (Method >= 0) {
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

        const std::size_t all = n * std::size_t(numbers);
        std::vector<Extreme> extremes;
        std::vector<Sum> sums;
        std::vector<std::uint32_t> counts;
        std::vector<std::uint8_t> seen(n, 0); // a voxel passed (minimum, first value)
        std::vector<std::uint8_t> pass(n);
        if constexpr (Method == kMaximumIntensity)
            extremes.assign(all, Extreme(0));
        else if constexpr (Method == kMinimumIntensity)
            extremes.assign(all, kInteger ? Extreme(std::numeric_limits<P>::max())
                                          : Extreme(1073741824.0));
        else if constexpr (Method == kFirstIntersection)
            extremes.assign(all, Extreme(0));
        else {
            sums.assign(all, Sum(0));
            counts.assign(n, 0);
        }

        // Every sample of the type lies in the window: no test per voxel.
        bool everyPass = false;
        if constexpr (kInteger)
            everyPass = low == 0 && high == std::numeric_limits<P>::max();
        const auto combine = [&](auto row, std::size_t first, std::size_t count) {
            Extreme* e = extremes.data() + (extremes.empty() ? 0 : first);
            Sum* s = sums.data() + (sums.empty() ? 0 : first);
            std::uint32_t* c = counts.data() + (counts.empty() ? 0 : first);
            if (numbers == 1)
                CombineSingleChannel<P, Method>(row(0), count, everyPass, inWindow, e, s, c,
                                                seen.data() + first);
            else
                CombineChannels<P, Method>(row, numbers, count, n, inWindow, pass.data() + first, e,
                                           s, c, seen.data() + first);
        };
        // A first value is final: once every ray has one, the planes behind
        // change nothing.
        const auto done = [&] {
            if constexpr (Method == kFirstIntersection)
                return std::find(seen.begin(), seen.end(), std::uint8_t(0)) == seen.end();
            else
                return false;
        };
        ForEachBlockPlane<Reader>(vs, block, combine, done);

        for (std::size_t x = 0; x < n; ++x)
            for (int k = 0; k < numbers; ++k) {
                const std::size_t at = std::size_t(k) * n + x;
                double value = 0.0;
                if constexpr (Method == kMaximumIntensity)
                    value = double(extremes[at]);
                else if constexpr (Method == kMinimumIntensity)
                    value =
                        seen[x] && double(extremes[at]) < 1073741824.0 ? double(extremes[at]) : 0.0;
                else if constexpr (Method == kFirstIntersection)
                    value = seen[x] ? double(extremes[at]) : 0.0;
                else
                    value = counts[x] > 0 ? double(sums[at]) / double(counts[x]) : 0.0;
                results[x * std::size_t(numbers) + std::size_t(k)] = value;
            }
    }
}

// The results of a run of `length` side-by-side column rays from `first`,
// components per pixel, into `results` (zeros where nothing passes).
template <class Reader, int Method>
void CastColumnRun(const VolumeSource& vs, const VoxelSpan& first, int length, double* results) {
    if (!RunInSectionXY(vs, first)) {
        std::fill_n(results, std::size_t(length) * std::size_t(vs.components), 0.0);
        return;
    }
    ColumnBlock block;
    block.z0 = first.z0;
    block.z1 = first.z1;
    block.runs.push_back({std::size_t(first.y0) * std::size_t(vs.width) + std::size_t(first.x0),
                          std::size_t(length)});
    CastColumnBlock<Reader, Method>(vs, block, results);
}

// The maxima of the rays of a block of one channel of integer pixels in the
// pixels' own type, into maxima[ray]: what CastColumnBlock gives for
// maximum intensity, before the values become doubles.
template <class Reader>
void FoldColumnBlockMaxima(const VolumeSource& vs, const ColumnBlock& block,
                           typename Reader::Pixel* __restrict maxima) {
    using P = typename Reader::Pixel;
    static_assert(std::is_integral_v<P> && !kCopiedSamples<Reader>);
    const std::size_t n = block.rays();
    std::fill_n(maxima, n, P(0));
    P low{}, high{};
    if (!IntegerWindow(vs, low, high))
        return;
    const bool everyPass = low == 0 && high == std::numeric_limits<P>::max();
    auto inWindow = [&](P v) { return (v >= low) & (v <= high); };
    const auto fold = [&](auto row, std::size_t first, std::size_t count) {
        if (everyPass)
            FoldMaxima(maxima + first, row(0), count);
        else
            CombineSingleChannel<P, kMaximumIntensity, P, std::uint64_t>(
                row(0), count, false, inWindow, maxima + first, nullptr, nullptr, nullptr);
    };
    ForEachBlockPlane<Reader>(vs, block, fold, [] { return false; });
}

} // namespace volrender
