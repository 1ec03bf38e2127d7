/*
 * Reduces the pixels of one plane, or of two planes as a ratio, to a single mean. Dispatch turns
 * the runtime pixel type into a compile-time tag, ForEachSpan breaks a mask into runs within rows,
 * and AddSpan collects each run in an Accumulator. Masks are not clipped here, so they must
 * already lie inside the plane. An uncharted type or an empty mask gives 0.
 */
#include "chart_measure.h"

#include <algorithm>
#include <type_traits>

#include "chart_sums.h"
#include "pixel/pixel_types.h"
#include "pixel/type_sets.h"

namespace chart {
namespace {

// The chart's value of one pixel: 12-bit words lose their top four bits;
// colours give their luminance with 0.299 on the red byte, whatever the
// byte order.
template <ImageType T> double PixelValue(const pixel::PixelOf<T>& p) {
    using P = pixel::PixelOf<T>;
    // A colour pixel with red 200, green 100 and blue 50 gives 59.8 + 58.7 + 5.7 = 124.2.
    if constexpr (T == MM_12_BIT_GREY)
        return double(p & 0x0FFF);
    else if constexpr (pixel::kIsColour<P>)
        return 0.299 * p.red + 0.587 * p.green + 0.114 * p.blue;
    else
        return double(p);
}

constexpr pixel::TypeSet kChartedTypes = pixel::kToolGreyTypes | pixel::kColourTypes;

template <ImageType T> const pixel::PixelOf<T>* Row(const PlaneSample& plane, std::int32_t y) {
    // Rows follow each other without padding. The row number is widened before the multiplication
    // so that the offset of a large plane does not overflow 32 bits.
    return reinterpret_cast<const pixel::PixelOf<T>*>(plane.bytes) + std::size_t(y) * plane.width;
}

// Whole-number sums from the bulk routines stay exact in integerSum, while sum takes the values
// added one by one; mean joins the two and gives 0 when nothing was counted.
struct Accumulator {
    double sum = 0.0;
    std::int64_t integerSum = 0;
    std::int64_t count = 0;
    double mean() const { return count > 0 ? (sum + double(integerSum)) / double(count) : 0.0; }
};

// Adds the pixels x0 .. x1 - 1 of a row after the background rule, or as
// they are (Raw).
enum class Values { Adjusted, Raw };

template <ImageType T, Values kind = Values::Adjusted>
void AddSpan(const pixel::PixelOf<T>* row, std::int32_t x0, std::int32_t x1,
             const BackgroundRule& rule, Accumulator& acc) {
    using P = pixel::PixelOf<T>;
    // At level 0 there is nothing to subtract, so integer pixels of one or two bytes go to the
    // bulk sums. Twelve-bit words have their own routine because their top four bits must not
    // count.
    if constexpr (std::is_integral_v<P> && sizeof(P) <= 2) {
        if (rule.level == 0.0) {
            const std::size_t n = std::size_t(x1 - x0);
            if constexpr (T == MM_12_BIT_GREY)
                acc.integerSum += std::int64_t(SumTwelveBitWords(row + x0, n));
            else if constexpr (sizeof(P) == 2)
                acc.integerSum += std::int64_t(SumWords(row + x0, n));
            else
                acc.integerSum += std::int64_t(SumBytes(row + x0, n));
            acc.count += x1 - x0;
            return;
        }
    }
    double s = 0.0;
    std::int64_t n = 0;
    for (std::int32_t x = x0; x < x1; ++x) {
        const double v = PixelValue<T>(row[x]);
        if constexpr (kind == Values::Raw) {
            s += v;
        } else {
            // Pixels below the level also leave the count. At level 100 the values 90, 110 and 130
            // give (10 + 30) / 2 = 20; counting the first as 0 would give 13.3.
            if (rule.correction && v < rule.level)
                continue;
            s += AdjustedValue(v, rule.level);
        }
        ++n;
    }
    acc.sum += s;
    acc.count += n;
}

// Returns whether f was run. The compile-time test also keeps f from being instantiated for types
// outside the charted set.
template <class F> bool Dispatch(std::int32_t type, F&& f) {
    bool done = false;
    pixel::VisitPixelType(type, [&](auto tag) {
        if constexpr (kChartedTypes.contains(decltype(tag)::kType)) {
            f(tag);
            done = true;
        }
    });
    return done;
}

// The rows of a band share one list of spans; bottom and x1 are exclusive.
template <class F> void ForEachSpan(const platform::ScanRegion& mask, F&& f) {
    for (const platform::RegionBand& band : mask.bands())
        for (std::int32_t y = band.top; y < band.bottom; ++y)
            for (const platform::RegionSpan& span : band.spans)
                f(y, span.x0, span.x1);
}

} // namespace

bool IsChartedPixelType(std::int32_t type) {
    return Dispatch(type, [](auto) {});
}

platform::ScanRegion PlaneRectangle(std::uint32_t width, std::uint32_t height) {
    return platform::ScanRegion::Rectangle(0, 0, std::int32_t(width), std::int32_t(height));
}

double RegionMean(const PlaneSample& plane, const platform::ScanRegion& mask,
                  const BackgroundRule& rule) {
    Accumulator acc;
    Dispatch(plane.type, [&](auto tag) {
        constexpr ImageType T = decltype(tag)::kType;
        ForEachSpan(mask, [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
            AddSpan<T>(Row<T>(plane, y), x0, x1, rule, acc);
        });
    });
    return acc.mean();
}

double WholePlaneMean(const PlaneSample& plane, const BackgroundRule& rule) {
    Accumulator acc;
    // Rows lie without padding: the plane is read as runs of whole rows.
    Dispatch(plane.type, [&](auto tag) {
        constexpr ImageType T = decltype(tag)::kType;
        // A run becomes one span with 32-bit bounds, so it is held to 2^30 pixels: a width of 2048
        // gives 524288 rows per run. Zero width is caught before the division, and a wider row
        // still gets a run of its own.
        const std::uint32_t rowsPerRun =
            plane.width == 0 ? 1 : std::max<std::uint32_t>(1, (1u << 30) / plane.width);
        for (std::uint32_t y = 0; y < plane.height; y += rowsPerRun) {
            const std::uint32_t rows = std::min(rowsPerRun, plane.height - y);
            AddSpan<T>(Row<T>(plane, std::int32_t(y)), 0, std::int32_t(rows * plane.width), rule,
                       acc);
        }
    });
    return acc.mean();
}

double BackgroundLevel(const PlaneSample& plane, const platform::ScanRegion& mask) {
    Accumulator acc;
    const BackgroundRule none;
    Dispatch(plane.type, [&](auto tag) {
        constexpr ImageType T = decltype(tag)::kType;
        ForEachSpan(mask, [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
            // Raw keeps every pixel as it is, since this mean is itself the level that the other
            // measurements subtract.
            AddSpan<T, Values::Raw>(Row<T>(plane, y), x0, x1, none, acc);
        });
    });
    return acc.mean();
}

// Averages the ratios of the single pixels, not the ratio of two means: 10/5 and 30/10 give 2.5,
// whereas 40/15 would be 2.67.
double RatioMean(const PlaneSample& numerator, const PlaneSample& denominator,
                 const platform::ScanRegion& mask, const BackgroundRule& numeratorRule,
                 const BackgroundRule& denominatorRule) {
    double sum = 0.0;
    std::int64_t count = 0;
    Dispatch(numerator.type, [&](auto tag) {
        constexpr ImageType T = decltype(tag)::kType;
        // Both rows are read as the same type T, so planes of different types are not measured and
        // the result is 0.
        if (denominator.type != numerator.type)
            return;
        const bool correction = numeratorRule.correction || denominatorRule.correction;
        const double bn = numeratorRule.level;
        const double bd = denominatorRule.level;
        ForEachSpan(mask, [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
            const auto* rn = Row<T>(numerator, y);
            const auto* rd = Row<T>(denominator, y);
            for (std::int32_t x = x0; x < x1; ++x) {
                const double vn = PixelValue<T>(rn[x]);
                const double vd = PixelValue<T>(rd[x]);
                // A pixel below its background in either plane is dropped from both, so the pairs
                // stay aligned.
                if (correction && (vd < bd || vn < bn))
                    continue;
                const double an = AdjustedValue(vn, bn);
                const double ad = AdjustedValue(vd, bd);
                // A denominator of 0 after adjustment adds 0 but still counts, which lowers the
                // mean: ratios of 2 and such a pixel average to 1.
                sum += ad > 0.0 ? an / ad : 0.0;
                ++count;
            }
        });
    });
    return count > 0 ? sum / double(count) : 0.0;
}

} // namespace chart
