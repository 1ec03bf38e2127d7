// Sampling a plane into a 4096-bin histogram on a grid whose density is
// bounded, and counting saturated samples in it.
#pragma once

#include "bit_depth.h"
#include "imagestore/imagestore.h"

#include <cstdint>
#include <functional>

namespace tonescale {

using HRGN = std::uint32_t;

struct SamplingSetup {
    // Pixels sampled at most; -1: every pixel of the rectangle.
    std::int64_t density = 131072;
    // The pseudo-random source of the grid's origin; rand when empty.
    std::function<int()> random;
};

struct SampleResult {
    double min = 0; // smallest sample (a packed colour for colour images)
    double max = 0;
    double rangeA = 0; // the histogram's range
    double rangeB = 0;
    std::int64_t count = 0; // C: the number of samples the grid stands for
    bool sampled = false;   // false for pixel types that are not sampled
};

// The plane's rectangle and grid (exposed for tests and benchmarks).
struct SampleGrid {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    std::int64_t originX = 0, originY = 0, stepX = 1, stepY = 1;
    std::int64_t count = 0;
};
SampleGrid MakeSampleGrid(std::int64_t width, std::int64_t height, HRGN region,
                          const SamplingSetup& setup);

// True when every entry 2..9 of the position lies inside its dimension.
bool PositionInside(MM_IMAGE_HANDLE image, const MM_VECTOR& position);

// The sampling itself on a width x height plane of the pixel type: clears
// the histogram (4096 counts, 3 x 4096 for colour types) and fills it. No
// checks of image or position; pixel types that are not sampled give a
// result with `sampled` false.
SampleResult SamplePlane(int type, const DataDepth& depth, const void* plane, std::int64_t width,
                         std::int64_t height, HRGN region, std::uint32_t* histogram, float lo,
                         float hi, const SamplingSetup& setup);

// Clears the histogram and fills it from the image's plane. 0 for image 0 or a handle the store
// rejects, an MM_8_BIT_BINARY image, a position outside the image or no plane; else 1.
int SampleHistogram(MM_IMAGE_HANDLE image, const MM_VECTOR& position, const void* plane,
                    HRGN region, std::uint32_t* histogram, float lo, float hi,
                    const SamplingSetup& setup, SampleResult* result);

// The histogram of the leaf at the position for the mapping dialog; float
// images span twice their map range. 1 when sampling succeeded.
int CalculateChannelHistogram(MM_IMAGE_HANDLE image, const MM_VECTOR& position, HRGN region,
                              std::uint32_t* histogram, const SamplingSetup& setup, double* min,
                              double* max);

// The float histogram's span for a map range: twice the range around its
// centre (an empty range is first widened by 0.001 each way).
void FloatHistogramSpan(double mapMin, double mapMax, float* lo, float* hi);
// The same for the map range of the channel at the position.
void ChannelFloatHistogramSpan(MM_IMAGE_HANDLE image, const MM_VECTOR& position, float* lo,
                               float* hi);

// Samples at or above the level; true when more than countThreshold.
bool CountSaturatedSamples(int pixelType, const DataDepth& depth, const std::uint32_t* histogram,
                           double sampleMin, double sampleMax, double level,
                           std::int64_t countThreshold, std::int64_t* count);

} // namespace tonescale
