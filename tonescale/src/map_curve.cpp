/*
 * Computes byte tables for the display curves and converts between colour levels and the packed
 * form kept in a double. Each curve works in floating point and passes through ToByte, which
 * limits and truncates the value; inversion is applied last, to the finished table. The helpers
 * check ranges before each conversion to an integer, because C++ leaves an out-of-range conversion
 * undefined.
 */
#include "map_curve.h"

#include "imagestore/imagestore.h"

#include <algorithm>
#include <cmath>

namespace tonescale {

namespace {

// The constant the curves have always used, not the full-precision half pi.
constexpr double kHalfPi = 1.570796325;

std::uint8_t ToByte(double v) {
    // Written as a negation so that NaN also gives 0.
    if (!(v > 0))
        return 0;
    return v >= 255 ? 255 : static_cast<std::uint8_t>(v);
}

} // namespace

void FillMapCurve(std::uint8_t* table, std::uint32_t n, int mapType, double coefficient) {
    if (table == nullptr || n == 0)
        return;
    // Higher bits are masked off for the choice of curve only; the inversion test at the end uses
    // the full mapType.
    int curve = mapType & 0x3F;
    if (curve > MM_MAP_LINEAR)
        curve = MM_MAP_GAMMA;
    const double nd = n;
    switch (curve) {
    case MM_MAP_GAMMA: {
        // NaN is replaced first because std::clamp would pass it through. The lower bound stays
        // above 0, as an exponent of 0 would turn the first entry, pow(0, 0), into 255.
        const double g = std::clamp(std::isnan(coefficient) ? 1.0 : coefficient, 0.0001, 50.0);
        // Dividing by (n - 1)^g makes the last entry 255: with n = 256 and g = 2, entry 128 is
        // 16384 / 65025 * 255 = 64.25, stored as 64. For n = 1 the power would be 0, so 1 is used.
        const double d = n > 1 ? std::pow(nd - 1, g) : 1.0;
        for (std::uint32_t i = 0; i < n; ++i)
            table[i] = ToByte(std::pow(double(i), g) / d * 255);
        break;
    }
    case MM_MAP_SQUARE:
        for (std::uint32_t i = 0; i < n; ++i) {
            // Divides by n, not n - 1, so the top is not quite reached: with n = 256 the last
            // entry is 254.
            const double r = i / nd;
            table[i] = ToByte(r * r * 256);
        }
        break;
    case MM_MAP_SQUARE_ROOT: {
        const double root = std::sqrt(nd);
        for (std::uint32_t i = 0; i < n; ++i)
            table[i] = ToByte(std::sqrt(double(i)) * 256 / root);
        break;
    }
    case MM_MAP_SINE:
        for (std::uint32_t i = 0; i < n; ++i)
            table[i] = ToByte(std::sin(i * kHalfPi / nd) * 256);
        break;
    // Falls from entry 0, where 256 is limited to 255.
    case MM_MAP_COSINE:
        for (std::uint32_t i = 0; i < n; ++i)
            table[i] = ToByte(std::cos(i * kHalfPi / nd) * 256);
        break;
    case MM_MAP_LOG_E: {
        // Single precision, as the tables users already have were made.
        const double l = static_cast<float>(std::log(nd));
        // Adding 1 avoids log(0) and makes entry 0 zero. With n = 1 this is 0 / 0, a NaN that
        // ToByte turns into 0.
        for (std::uint32_t i = 0; i < n; ++i)
            table[i] = ToByte(std::log(double(i) + 1) * 255 / l);
        break;
    }
    case MM_MAP_LOG_10: {
        const double l = static_cast<float>(std::log10(nd));
        for (std::uint32_t i = 0; i < n; ++i)
            table[i] = ToByte(std::log10(double(i) + 1) * 255 / l);
        break;
    }
    case MM_MAP_EXP_E:
        for (std::uint32_t i = 0; i < n; ++i)
            table[i] = ToByte((std::exp(i / nd) - 1) * 256 / (std::exp(1.0) - 1));
        break;
    case MM_MAP_EXP_10:
        for (std::uint32_t i = 0; i < n; ++i)
            table[i] = ToByte((std::pow(10.0, i / nd) - 1) * 256 / (10.0 - 1));
        break;
    // Linear: with n = 256 entry i is i, with n = 4096 each byte covers 16 entries.
    default:
        for (std::uint32_t i = 0; i < n; ++i)
            table[i] = ToByte(i * 256.0 / nd);
        break;
    }
    if (mapType & MM_MAP_INVERT)
        std::reverse(table, table + n);
}

std::int32_t PackColour(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    // Blue 1, green 2, red 3 give 0x01010203; the largest result, 0x01FFFFFF, fits the signed
    // type.
    return 0x01000000 + blue * 65536 + green * 256 + red;
}

void UnpackColour(std::int32_t packed, std::uint8_t out[4]) {
    const auto u = static_cast<std::uint32_t>(packed);
    out[0] = static_cast<std::uint8_t>(u >> 16);
    out[1] = static_cast<std::uint8_t>(u >> 8);
    out[2] = static_cast<std::uint8_t>(u);
    out[3] = static_cast<std::uint8_t>(u >> 24);
}

std::int32_t PackedFromDouble(double value) {
    // The lower bound is one below the smallest int because truncation goes toward zero:
    // -2147483648.5 still fits.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return 0;
    return static_cast<std::int32_t>(value);
}

std::uint32_t ClampedIndex(double value, std::uint32_t n) {
    // n = 0 must be caught here, since n - 1 would wrap to 4294967295. The 0 returned is then no
    // valid index.
    if (n == 0 || !(value > 0))
        return 0;
    if (value >= n - 1)
        return n - 1;
    return static_cast<std::uint32_t>(value);
}

} // namespace tonescale
