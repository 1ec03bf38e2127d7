// Measures of an image's first plane: one pixel's value, and the mean and
// deviation or the extremes inside an elliptical region (elliptical_region.h).
// Grey types give their level in the first output of a group, 24-bit colour
// red, green and blue in the three; float planes are measured by their
// display level. Other pixel types measure nothing.
#pragma once

#include <cstdint>

#include "imagestore/images.h"

namespace rasterkit {

struct PixelValue {
    std::int16_t red = 0, green = 0, blue = 0;
    float value = 0;
};

// Whether the plane could be read at the point: false for a point outside
// the plane. The value stays 0 for types that are not measured.
bool ReadPixel(MM_IMAGE_HANDLE image, int x, int y, PixelValue& out);

struct RegionBox {
    int x = 0, y = 0, width = 0, height = 0;
};

struct RegionMeans {
    std::int32_t mean[3] = {0, 0, 0};
    double deviation[3] = {0, 0, 0};
    float floatMean = 0;
    std::int32_t count = 0;
    bool counted = false; // count was set (grey, colour and float types)
};

// Integer means (truncated) and deviations sqrt(sum of (|v - mean|
// truncated)^2 / count); float planes give floatMean and deviation[0].
// False when the plane cannot be read.
bool AnalyseRegion(MM_IMAGE_HANDLE image, const RegionBox& box, RegionMeans& out);

struct RegionExtremes {
    double min[3] = {999999.0, 999999.0, 999999.0};
    double max[3] = {0.0, 0.0, 0.0};
};

bool RegionMinMax(MM_IMAGE_HANDLE image, const RegionBox& box, RegionExtremes& out);

// Adds the plane's pixels to 256 counts: 8-bit types by the byte, 12-bit by
// (value AND 0x0FFF) x 50 / 803, 16-bit by value / 257, float by its display
// level / 257; other types add nothing. False when the plane cannot be
// read.
bool AddHistogram(MM_IMAGE_HANDLE image, std::int32_t* counts);

} // namespace rasterkit
