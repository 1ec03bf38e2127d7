// The chart's measurements of one plane: the mean of the pixel values under
// a mask, the background level under the red regions and the mean of the
// per-pixel ratios of two planes. Masks are scan regions, walked span by
// span; sums are kept in double precision (64-bit integers for integer
// pixels) and counts as integers, so a trace stays exact on any plane size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/region.h"

namespace chart {

// One plane as the chart reads it: rows without padding.
struct PlaneSample {
    const std::byte* bytes = nullptr;
    std::int32_t type = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Whether the chart gives a value to pixels of this type: the grey types of
// 8, 12 and 16 bits, 8-bit binary, 32-bit float and the four colour types
// (their luminance).
bool IsChartedPixelType(std::int32_t type);

// The level subtracted from every value: values at or below it count 0;
// with correction on, values below it are not counted at all.
struct BackgroundRule {
    double level = 0.0;
    bool correction = false;
};

// A value less the background level, 0 when not above it.
inline double AdjustedValue(double value, double level) {
    return value > level ? value - level : 0.0;
}

// Mean of the values under the mask after the background rule; 0 when no
// pixel counted. The mask must lie inside the plane (see ClipToPlane).
double RegionMean(const PlaneSample& plane, const platform::ScanRegion& mask,
                  const BackgroundRule& rule);

// Mean of every pixel of the plane after the background rule.
double WholePlaneMean(const PlaneSample& plane, const BackgroundRule& rule);

// Mean of the raw values under the mask; 0 for a mask without pixels.
double BackgroundLevel(const PlaneSample& plane, const platform::ScanRegion& mask);

// Mean over the mask of an / ad per pixel, where an and ad are the two
// values less their levels (0 when not above them) and a pixel whose ad is
// not above 0 counts as ratio 0; with correction on, a pixel below either
// level is not counted. 0 when no pixel counted.
double RatioMean(const PlaneSample& numerator, const PlaneSample& denominator,
                 const platform::ScanRegion& mask, const BackgroundRule& numeratorRule,
                 const BackgroundRule& denominatorRule);

// The image rectangle (0, 0)-(width, height): every column and row.
platform::ScanRegion PlaneRectangle(std::uint32_t width, std::uint32_t height);

} // namespace chart
