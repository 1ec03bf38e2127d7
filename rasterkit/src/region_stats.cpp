#include "region_stats.h"

#include <cmath>
#include <optional>

#include "elliptical_region.h"
#include "plane_levels.h"

namespace rasterkit {

namespace {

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

// Sums of the levels over the spans, per channel, exactly (64-bit).
template <class Levels>
std::uint64_t SumLevels(const pixel::LockedPlane& plane, const std::vector<RowSpan>& spans,
                        const Levels& level, std::uint64_t (&sums)[3]) {
    std::uint64_t count = 0;
    for (const RowSpan& span : spans) {
        const std::byte* row = RowOf(plane, span.row);
        for (int c = 0; c < Levels::kChannels; ++c) {
            std::uint64_t s = 0;
            for (std::size_t x = span.first; x <= span.last; ++x)
                s += level(row, x, c);
            sums[c] += s;
        }
        count += span.last - span.first + 1;
    }
    return count;
}

// Sums of (|level - mean| truncated)^2 over the spans, per channel.
template <class Levels, class Mean>
void SumSquares(const pixel::LockedPlane& plane, const std::vector<RowSpan>& spans,
                const Levels& level, const Mean (&mean)[3], double (&squares)[3]) {
    for (const RowSpan& span : spans) {
        const std::byte* row = RowOf(plane, span.row);
        for (int c = 0; c < Levels::kChannels; ++c) {
            std::uint64_t s = 0;
            for (std::size_t x = span.first; x <= span.last; ++x) {
                std::uint64_t d;
                if constexpr (std::is_integral_v<Mean>) {
                    const std::int64_t diff = std::int64_t(level(row, x, c)) - mean[c];
                    d = std::uint64_t(diff < 0 ? -diff : diff);
                } else {
                    d = std::uint64_t(std::fabs(double(level(row, x, c)) - mean[c]));
                }
                s += d * d;
            }
            squares[c] += double(s);
        }
    }
}

} // namespace

bool ReadPixel(MM_IMAGE_HANDLE image, int x, int y, PixelValue& out) {
    out = PixelValue{};
    const auto plane = OpenFirstPlane(image);
    if (!plane)
        return false;
    if (x < 0 || y < 0 || std::uint32_t(x) >= plane->width() || std::uint32_t(y) >= plane->height())
        return false;
    const std::byte* row = RowOf(*plane, std::uint32_t(y));
    if (plane->type() == MM_32_BIT_FLOAT) {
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
        out.counted = true;
        std::uint64_t sums[3] = {0, 0, 0};
        const std::uint64_t count = SumLevels(*plane, spans, level, sums);
        out.count = std::int32_t(count);
        if (count == 0)
            return;
        double squares[3] = {0, 0, 0};
        if constexpr (std::is_same_v<Levels, FloatLevels>) {
            out.floatMean = float(double(sums[0]) / double(count));
            const double mean[3] = {double(out.floatMean), 0, 0};
            SumSquares(*plane, spans, level, mean, squares);
        } else {
            std::int64_t mean[3] = {0, 0, 0};
            for (int c = 0; c < Levels::kChannels; ++c) {
                mean[c] = std::int64_t(double(sums[c]) / double(count));
                out.mean[c] = std::int32_t(mean[c]);
            }
            SumSquares(*plane, spans, level, mean, squares);
        }
        for (int c = 0; c < Levels::kChannels; ++c)
            out.deviation[c] = std::sqrt(squares[c] / double(count));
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
            std::uint32_t low = 0xFFFFFFFFu, high = 0;
            for (const RowSpan& span : spans) {
                const std::byte* row = RowOf(*plane, span.row);
                for (std::size_t x = span.first; x <= span.last; ++x) {
                    const std::uint32_t v = level(row, x, c);
                    low = v < low ? v : low;
                    high = v > high ? v : high;
                }
            }
            if (!spans.empty()) {
                out.min[c] = std::min(out.min[c], double(low));
                out.max[c] = std::max(out.max[c], double(high));
            }
        }
    });
    return true;
}

} // namespace rasterkit
