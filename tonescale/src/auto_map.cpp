/*
 * Chooses a map range for one image plane and writes it to the image. AutoMapDataBuffer samples
 * the plane into a histogram, copies that to the shared container if there is one, and starts from
 * the sampled minimum and maximum. A range of one value may be widened, then TrimRange cuts its
 * tails and smoothing decides which ends are worth replacing, each step working on what the one
 * before left. Live frames are also checked for saturation, and that notice is posted last.
 */
#include "auto_map.h"

#include "map_curve.h"
#include "map_table.h"
#include "number_text.h"
#include "pixel/pixel_types.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace tonescale {

namespace {

// |trunc(x)| modulo 4096: the bin of a value; what is no number gives 0.
std::size_t WrappedBin(double x) {
    const double t = std::fabs(std::trunc(x));
    // A zero bin width makes the quotient infinite or not a number, which must not reach the
    // integer cast.
    if (!std::isfinite(t))
        return 0;
    return static_cast<std::size_t>(std::fmod(t, double(kBins)));
}

// Step 8: a range of one value is widened downward at the top of the data.
void WidenEqualRange(int type, const DataDepth& depth, double max, double* min) {
    if (pixel::IsColourType(type)) {
        std::uint8_t lo[4], hi[4];
        UnpackColour(PackedFromDouble(max), hi);
        UnpackColour(PackedFromDouble(*min), lo);
        // Each channel is treated alone: one at 255 gets a low of 254, the others stay equal.
        for (int k = 0; k < 3; ++k)
            if (hi[k] == 255)
                lo[k] = 254;
        *min = PackColour(lo[0], lo[1], lo[2]);
        return;
    }
    const double top = DefaultSaturationLevel(type, depth);
    if (type != MM_32_BIT_FLOAT && top > 0 && max == top)
        *min = top - 1;
}

int ChannelIndex(MM_IMAGE_HANDLE image, const MM_VECTOR& position) {
    const int dim = MM_GetChannelDim(image);
    if (dim < 2 || dim > 9)
        return 0;
    const std::uint32_t index = position.Position[dim];
    return index < std::uint32_t(kChannelBuffers) ? int(index) : 0;
}

} // namespace

double DefaultSaturationLevel(int type, const DataDepth& depth) {
    const std::uint32_t levels = DepthLevels(type, depth);
    return levels != 0 ? double(levels - 1) : -1;
}

std::string SaturationText(std::int64_t count, double level, int countThreshold) {
    std::string text = "The image is saturated.\n";
    text.append(std::to_string(count));
    text.append(" pixels were above the threshold level.\n"
                "Adjust camera settings or light level.\n\n"
                "Intensity Threshold : ");
    text.append(HistogramNumberText(level));
    text.append(".\nCount Threshold : ");
    text.append(std::to_string(countThreshold));
    text.append(".\nUse mapping options to adjust these values.");
    return text;
}

void TrimRange(const std::uint32_t* h, double a, double b, std::int64_t c, double* min,
               double* max) {
    const double w = (b - a) / double(kBins);
    std::size_t hi = WrappedBin((*max - a) / w);
    std::size_t lo = WrappedBin((*min - a) / w);
    // The walk from each end stops once it has gathered a hundredth of the samples; below 100
    // samples q is 0 and nothing is trimmed. With a = 0, b = 4096, c = 1000 and counts of 4, 3 and
    // 5 in bins 500, 499 and 498, the sum passes 10 at bin 498 and max becomes 499.
    const std::uint64_t q = std::uint64_t(c > 0 ? c : 0) / 100;
    std::uint64_t s = h[hi];
    int n = 0;
    while (hi > lo && s < q) {
        --hi;
        s += h[hi];
        ++n;
    }
    // An end that did not move keeps its exact sampled value; a moved one takes the outer edge of
    // its bin, cut to a whole number.
    if (n > 0)
        *max = std::trunc((double(hi) + 1) * w + a);
    s = h[lo];
    int m = 0;
    while (lo < hi && s < q) {
        ++lo;
        s += h[lo];
        ++m;
    }
    if (m > 0)
        *min = std::trunc(double(lo) * w + a);
}

int AutoMapDataBuffer(MM_IMAGE_HANDLE image, const MM_VECTOR& position, const void* plane,
                      HRGN region, bool live, const AutoMapEnvironment& env) {
    if (image == 0 || MM_IsValidImageHandle(image) == 0)
        return 0;
    if (!env.switches.useROI)
        region = 0;
    const int type = MM_GetImageType(image);
    if (type == MM_8_BIT_BINARY)
        return 0;
    const bool colour = pixel::IsColourType(type);
    float lo = 0, hi = 1;
    if (type == MM_32_BIT_FLOAT)
        ChannelFloatHistogramSpan(image, position, &lo, &hi);
    // Sampled into a buffer of our own, then copied into the shared one
    // under its mutex, so that a dialog reading it never sees half a
    // histogram and two samplings never mix.
    const std::size_t tables = colour ? 3 : 1;
    std::vector<std::uint32_t> histogram(tables * kBins, 0);
    SampleResult r;
    if (SampleHistogram(image, position, plane, region, histogram.data(), lo, hi, env.sampling,
                        &r) == 0)
        return 0;
    // Nothing sampled counts as success, with the map left as it is.
    if (!r.sampled)
        return 1;
    if (env.container != nullptr) {
        try {
            MutexLock guard(env.container->mutex());
            std::uint32_t* shared =
                colour ? env.container->ColourBuffer()
                       : env.container->ChannelBuffer(ChannelIndex(image, position));
            std::memcpy(shared, histogram.data(), histogram.size() * sizeof(std::uint32_t));
        } catch (const MutexError&) {
            // Leaves before the map is touched, so a failed lock changes neither the shared
            // histogram nor the range.
            return 0;
        }
    }
    const DataDepth depth = ReadDataDepth(image, type);
    double level = env.options.saturationLevel;
    // Here -1 means that no level has been set: a 12-bit image with ten-bit data gets 1023, while
    // types without a data depth stay at -1, which is not reported.
    if (level == -1) {
        level = DefaultSaturationLevel(type, depth);
        if (level != -1 && env.fixSaturationLevel)
            env.fixSaturationLevel(level);
    }
    std::int64_t saturatedCount = 0;
    const bool saturated =
        live && CountSaturatedSamples(type, depth, histogram.data(), r.min, r.max, level,
                                      env.options.saturationCount, &saturatedCount);
    double autoMin = r.min, autoMax = r.max;
    if (autoMax == autoMin)
        WidenEqualRange(type, depth, autoMax, &autoMin);
    // Colour ranges are packed channel triples, so this single-table trim and the smoothing below
    // leave them alone.
    if (!colour && env.switches.contrast)
        TrimRange(histogram.data(), r.rangeA, r.rangeB, r.count, &autoMin, &autoMax);
    bool replaceMin = true, replaceMax = true;
    if (!colour && env.switches.smooth) {
        double presentMin = 0, presentMax = 0;
        if (live) {
            presentMin = MM_GetMapMin(image);
            presentMax = MM_GetMapMax(image);
        } else {
            MM_GetChannelMapMin(image, position, &presentMin);
            MM_GetChannelMapMax(image, position, &presentMax);
        }
        presentMin = std::max(presentMin, 1.0);
        presentMax = std::max(presentMax, 2.0);
        // The floor of 1 keeps the divisions below defined. With a present range of 100 to 1100
        // and a threshold of 0.05, a new minimum of 130 differs by 0.03 and is dropped, while a
        // new maximum of 1200 differs by 0.1 and is taken.
        const double r1 = std::max(presentMax - presentMin, 1.0);
        replaceMin = std::fabs(presentMin - autoMin) / r1 > env.threshold;
        replaceMax = std::fabs(presentMax - autoMax) / r1 > env.threshold;
    }
    if (live) {
        if (replaceMax)
            MM_SetMapMax(image, autoMax);
        if (replaceMin)
            MM_SetMapMin(image, autoMin);
    } else {
        if (replaceMax)
            MM_SetChannelMapMax(image, position, autoMax);
        if (replaceMin)
            MM_SetChannelMapMin(image, position, autoMin);
    }
    if (replaceMin || replaceMax)
        InitialiseChannelMap(image, position);
    if (saturated && env.postSaturation)
        env.postSaturation("Live Image Status",
                           SaturationText(saturatedCount, level, env.options.saturationCount));
    return 1;
}

} // namespace tonescale
