// Automatic mapping: the map range of a channel chosen from a sampled
// histogram of a plane (trimmed 99:1, smoothed), and the saturation check
// of live frames.
#pragma once

#include "histogram_container.h"
#include "histogram_sampling.h"
#include "map_options.h"

#include <functional>
#include <string>

namespace tonescale {

struct AutoMapEnvironment {
    MapOptionValues options;
    AutoMapSwitches switches;
    // Smoothing threshold as a fraction (0.05 when no options exist).
    double threshold = 0.05;
    SamplingSetup sampling;
    HistogramContainer* container = nullptr;
    // Takes a saturation level fixed from the pixel type (options and file).
    std::function<void(double)> fixSaturationLevel;
    // Hands a saturation notice to the update thread.
    std::function<void(const std::string& caption, const std::string& text)> postSaturation;
};

// 0 for image 0, a handle the store rejects, an MM_8_BIT_BINARY image, a
// position outside the image, no plane or a histogram mutex that could not
// be had; else 1. The region counts only when "Use Region of Interest" is
// on.
int AutoMapDataBuffer(MM_IMAGE_HANDLE image, const MM_VECTOR& position, const void* plane,
                      HRGN region, bool live, const AutoMapEnvironment& env);

// The default saturation level of a pixel type (-1 where there is none).
double DefaultSaturationLevel(int pixelType, const DataDepth& depth);

// The text of the saturation notice.
std::string SaturationText(std::int64_t count, double level, int countThreshold);

// The "99:1" trim of a sampled range over histogram H of range [a, b] with
// c samples; min and max are changed in place.
void TrimRange(const std::uint32_t* histogram, double a, double b, std::int64_t c, double* min,
               double* max);

} // namespace tonescale
