/*
 * Reads an image's first plane and reports one pixel's value or the statistics of the pixels in an
 * elliptical region. The public functions reset their output, open the plane through a helper that
 * turns a missing image or a lock failure into an empty optional, and return false on it. The
 * region functions turn the box and the plane's size into row spans, and WithLevels runs a generic
 * lambda with the level reader for the pixel type. Integer levels need one pass for mean and
 * deviation, float levels a second one once the mean is known.
 */
#include "region_stats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "elliptical_region.h"
#include "plane_levels.h"

namespace rasterkit {

namespace {

// Turns a null image and a PlaneError alike into an empty optional, so callers have one failure to
// test. They must keep the optional alive while they use row pointers taken from it.
std::optional<pixel::LockedPlane> OpenFirstPlane(MM_IMAGE_HANDLE image) {
    if (image == 0)
        return std::nullopt;
    try {
        return pixel::LockedPlane(image, MM_VECTOR{});
    } catch (const pixel::PlaneError&) {
        return std::nullopt;
    }
}

const std::byte* RowOf(const pixel::LockedPlane& plane, std::uint32_t y) {
    return plane.bytes() + std::size_t(y) * plane.rowBytes();
}

// Per channel sums of the levels (entries 0 to 2) and of their squares
// (entries 3 to 5) over the spans, and the pixel count (entry 6), all exact
// 64-bit integers.
using SpanSums = std::array<std::uint64_t, 7>;

template <class Levels>
SpanSums SumLevels(const pixel::LockedPlane& plane, const std::vector<RowSpan>& spans,
                   const Levels& level) {
    SpanSums sums{};
    for (const RowSpan& span : spans) {
        const std::byte* row = RowOf(plane, span.row);
        // The last column is inclusive, so a span from 3 to 5 ends at 6 and adds 3 to the count.
        // Widening before the addition keeps the + 1 from overflowing.
        const std::size_t end = std::size_t(span.last) + 1;
        for (int c = 0; c < Levels::kChannels; ++c) {
            // A level is at most 65535, so its square fits 32 bits.
            std::uint64_t s = 0, q = 0;
            for (std::size_t x = span.first; x < end; ++x) {
                const std::uint32_t v = level(row, x, c);
                s += v;
                q += v * v;
            }
            sums[c] += s;
            sums[3 + c] += q;
        }
        sums[6] += end - span.first;
    }
    return sums;
}

// Float levels: the sum of (|level - mean| truncated)^2 over the spans.
std::uint64_t SumFloatSquares(const pixel::LockedPlane& plane, const std::vector<RowSpan>& spans,
                              const FloatLevels& level, double mean) {
    std::uint64_t squares = 0;
    for (const RowSpan& span : spans) {
        const std::byte* row = RowOf(plane, span.row);
        for (std::size_t x = span.first, end = std::size_t(span.last) + 1; x < end; ++x) {
            // The distance is cut to an integer before squaring: a level of 10 against a mean of
            // 7.4 is 2.6 away and adds 4. This cut per pixel is why the float sum needs the mean
            // first and cannot be expanded like the integer one.
            const auto d = std::uint64_t(std::fabs(double(level(row, x, 0)) - mean));
            squares += d * d;
        }
    }
    return squares;
}

} // namespace

bool ReadPixel(MM_IMAGE_HANDLE image, int x, int y, PixelValue& out) {
    out = PixelValue{};
    const auto plane = OpenFirstPlane(image);
    if (!plane)
        return false;
    // Negatives are ruled out before the casts, so the unsigned comparison with the plane's size
    // sees only real coordinates.
    if (x < 0 || y < 0 || std::uint32_t(x) >= plane->width() || std::uint32_t(y) >= plane->height())
        return false;
    const std::byte* row = RowOf(*plane, std::uint32_t(y));
    // A float pixel is returned as stored, not as the display level that the region functions
    // measure.
    if (plane->type() == MM_32_BIT_FLOAT) {
        // Copying the bytes asks nothing of the row pointer's alignment.
        std::memcpy(&out.value, row + 4 * std::size_t(x), 4);
        return true;
    }
    WithLevels(*plane, image, [&](const auto& level) {
        using Levels = std::decay_t<decltype(level)>;
        if constexpr (Levels::kChannels == 3) {
            out.red = std::int16_t(level(row, std::size_t(x), 0));
            out.green = std::int16_t(level(row, std::size_t(x), 1));
            out.blue = std::int16_t(level(row, std::size_t(x), 2));
        } else {
            out.value = float(level(row, std::size_t(x), 0));
        }
    });
    return true;
}

bool AnalyseRegion(MM_IMAGE_HANDLE image, const RegionBox& box, RegionMeans& out) {
    out = RegionMeans{};
    const auto plane = OpenFirstPlane(image);
    if (!plane)
        return false;
    const auto spans =
        EllipseSpans(box.x, box.y, box.width, box.height, plane->width(), plane->height());
    WithLevels(*plane, image, [&](const auto& level) {
        using Levels = std::decay_t<decltype(level)>;
        // Set inside the callback, so it stays false for a type that is not measured although the
        // function returns true. It is set before the test for an empty region, which therefore
        // reports counted with a count of 0.
        out.counted = true;
        const SpanSums sums = SumLevels(*plane, spans, level);
        const std::uint64_t count = sums[6];
        out.count = std::int32_t(count);
        // Avoids dividing by zero; means and deviations keep their zeros.
        if (count == 0)
            return;
        if constexpr (std::is_same_v<Levels, FloatLevels>) {
            out.floatMean = float(double(sums[0]) / double(count));
            // The deviation is taken around the mean already rounded to float, the same value the
            // caller receives.
            const std::uint64_t squares = SumFloatSquares(*plane, spans, level, out.floatMean);
            out.deviation[0] = std::sqrt(double(squares) / double(count));
        } else {
            for (int c = 0; c < Levels::kChannels; ++c) {
                // Levels 1, 2, 2 have sum 5 and count 3, so the mean is cut to 1. Their squares
                // sum to 9, and 9 - 2 * 1 * 5 + 3 * 1 gives 2, the same as 0 + 1 + 1, for a
                // deviation of sqrt(2 / 3).
                const auto mean = std::int64_t(double(sums[c]) / double(count));
                out.mean[c] = std::int32_t(mean);
                // Levels and the mean are integers, so |level - mean| needs no
                // truncation and the sum of its squares is exactly
                // sum(v^2) - 2 mean sum(v) + count mean^2: one pass.
                const __int128 squares = __int128(sums[3 + c]) - 2 * __int128(mean) * sums[c] +
                                         __int128(count) * mean * mean;
                out.deviation[c] = std::sqrt(double(squares) / double(count));
            }
        }
    });
    return true;
}

bool RegionMinMax(MM_IMAGE_HANDLE image, const RegionBox& box, RegionExtremes& out) {
    out = RegionExtremes{};
    const auto plane = OpenFirstPlane(image);
    if (!plane)
        return false;
    const auto spans =
        EllipseSpans(box.x, box.y, box.width, box.height, plane->width(), plane->height());
    WithLevels(*plane, image, [&](const auto& level) {
        using Levels = std::decay_t<decltype(level)>;
        for (int c = 0; c < Levels::kChannels; ++c) {
            // The start values lose to any real level, so the first pixel sets both.
            std::uint32_t low = 0xFFFFFFFFu, high = 0;
            for (const RowSpan& span : spans) {
                const std::byte* row = RowOf(*plane, span.row);
                for (std::size_t x = span.first, end = std::size_t(span.last) + 1; x < end; ++x) {
                    const std::uint32_t v = level(row, x, c);
                    low = v < low ? v : low;
                    high = v > high ? v : high;
                }
            }
            // Without spans low would still be 0xFFFFFFFF, so the defaults of 999999 and 0 are
            // left to mark an empty region.
            if (!spans.empty()) {
                out.min[c] = std::min(out.min[c], double(low));
                out.max[c] = std::max(out.max[c], double(high));
            }
        }
    });
    return true;
}

} // namespace rasterkit
