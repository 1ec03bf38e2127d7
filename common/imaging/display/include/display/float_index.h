// The display-map index of a float sample, as the pixel loops give it.
#pragma once

#include <cstdint>

namespace display {

// The index a sample at the map maximum takes.
inline constexpr double kFloatMapTop = 65280.0;

// The span the float rule divides by: max - min, 1 when they are equal.
inline double FloatMapRange(double min, double max) {
    return max == min ? 1.0 : max - min;
}

// 0 below min and for NaN, 65535 above max, else (v - min) x 65280 / range
// truncated (at most 65535). The product is divided, not multiplied by a
// precomputed 65280 / range: that rounds differently and puts samples at
// exact levels (3.125 of 0..100: 2040) one index low.
inline std::uint32_t FloatMapIndex(double v, double min, double max, double range) {
    if (!(v >= min))
        return 0;
    if (v > max)
        return 65535;
    const double t = (v - min) * kFloatMapTop / range;
    return t >= 0.0 ? (t <= 65535.0 ? std::uint32_t(t) : 65535u) : 0u;
}

} // namespace display
