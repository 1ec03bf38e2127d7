// The pixels of one clipped run as a typed array, for the loops that visit
// every pixel of a mask: bytes for 8-bit binary and grey, 16-bit words for
// 12- and 16-bit grey, and zeros for every other pixel type (whose values
// the measurements read as 0).
#pragma once

#include "rle_mask.h"

#include "pixel/plane_view.h"
#include "pixel/type_sets.h"

#include <cstddef>
#include <cstdint>

namespace regionkit {

// Enough zeros for the longest run a 16-bit mask can hold.
inline constexpr std::size_t kLongestRun = 65536;
extern const std::uint8_t kZeroPixels[kLongestRun];

// Calls f(pointer, count) with the run's pixels: a const std::uint8_t* or
// a const std::uint16_t*. The run lies inside the plane.
template <class F> void VisitRunPixels(const pixel::LockedPlane& plane, const MaskRun& run, F&& f) {
    const std::byte* row = plane.bytes() + std::size_t(run.line) * plane.rowBytes();
    const auto n = static_cast<std::size_t>(run.length());
    // 8-bit binary and grey as bytes, 12- and 16-bit grey as words; the
    // other types measure as zeros.
    const bool known = pixel::VisitPixelType(plane.type(), [&](auto tag) {
        constexpr ImageType T = decltype(tag)::kType;
        using P = typename decltype(tag)::Pixel;
        if constexpr (pixel::kByteOrWordGreyTypes.contains(T))
            f(reinterpret_cast<const P*>(row) + run.start, n);
        else
            f(kZeroPixels, n);
    });
    if (!known)
        f(kZeroPixels, n);
}

// Sum and number of the pixels at or above a threshold.
struct ThresholdSum {
    double sum = 0.0;
    std::uint64_t count = 0;
};

// The smallest integer value that passes `threshold` (value >= threshold),
// or nothing when no value can (a NaN threshold).
struct IntegerThreshold {
    bool none = false;
    std::int64_t lowest = 0;
};
IntegerThreshold IntegerThresholdOf(double threshold);

template <class T>
void SumAtLeast(const T* p, std::size_t n, IntegerThreshold t, ThresholdSum& out) {
    if (t.none)
        return;
    std::uint64_t sum = 0, count = 0;
    const std::int64_t lowest = t.lowest;
    for (std::size_t i = 0; i < n; ++i) {
        const bool pass = std::int64_t(p[i]) >= lowest;
        sum += pass ? p[i] : 0;
        count += pass ? 1 : 0;
    }
    out.sum += double(sum);
    out.count += count;
}

} // namespace regionkit
