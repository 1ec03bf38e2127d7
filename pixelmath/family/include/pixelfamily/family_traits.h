// What the class family adds to each pixel type it handles: the value range
// of the class, the logic mask and all-ones value, the stored C++ pixel, the
// conversions of the pixel stream and the text format of a value.
//
// The stream conversions are pure functions of one stored pixel, so the
// typed loops can inline them:
//   ReadDouble / ReadFloat / ReadUnsigned   stored pixel -> value
//   StoreDouble / StoreUnsigned             value -> stored pixel
// Integer stores keep the low bits of the value truncated toward zero
// (70000 into 16 bits is 4464, -1 is 65535); a colour store unpacks
// 0x00RRGGBB. Reading a colour pixel as a number gives its luminance.
#pragma once

#include "pixel/pixel_types.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace pixelfamily {

// How an arithmetic result is brought into the pixel range.
enum ImageResultType : std::int32_t { Clipped = 0, Modulus = 1, Signed = 2 };

// The colour pixel: blue, green, red bytes in this order.
struct RGBTRIPLE_Class {
    std::uint8_t rgbtBlue = 0;
    std::uint8_t rgbtGreen = 0;
    std::uint8_t rgbtRed = 0;

    static constexpr float RedBalance = 0.299f;
    static constexpr float GreenBalance = 0.587f;
    static constexpr float BlueBalance = 0.114f;

    // Weighted in double from the single-precision weights.
    double Luminance() const {
        return double(rgbtRed) * double(RedBalance) + double(rgbtGreen) * double(GreenBalance) +
               double(rgbtBlue) * double(BlueBalance);
    }
    friend bool operator==(const RGBTRIPLE_Class&, const RGBTRIPLE_Class&) = default;
};

static_assert(sizeof(RGBTRIPLE_Class) == sizeof(pixel::PixelOf<MM_24_BIT_COLOUR>) &&
              alignof(RGBTRIPLE_Class) == 1);

// The integer part of a value, as a 64-bit integer: NaN gives 0 (the
// minimum of every integer class) and values beyond the 64-bit range are
// clamped first, so the conversion is always defined.
inline std::int64_t TruncateToInt64(double value) {
    if (std::isnan(value))
        return 0;
    constexpr double kTwo63 = 9223372036854775808.0;
    if (value >= kTwo63)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -kTwo63)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// A floating value as an unsigned 32-bit number: 4294967295 from 2^32 up, 0
// for negative values and NaN, else truncated toward zero.
inline std::uint32_t FloatToUnsigned(double value) {
    if (std::isnan(value) || value < 0.0)
        return 0;
    if (value >= 4294967296.0)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(value);
}

inline RGBTRIPLE_Class PackedColour(std::uint64_t n) {
    RGBTRIPLE_Class c;
    c.rgbtBlue = std::uint8_t(n & 0xFF);
    c.rgbtGreen = std::uint8_t((n >> 8) & 0xFF);
    c.rgbtRed = std::uint8_t((n >> 16) & 0xFF);
    return c;
}

template <ImageType T> struct FamilyRow;

#define FAMILY_ROW(TYPE, BITS, MINIMUM, MAXIMUM, MASK, ALL_ONES)                                   \
    template <> struct FamilyRow<TYPE> {                                                           \
        static constexpr int kBits = BITS;                                                         \
        static constexpr double kMinValue = MINIMUM;                                               \
        static constexpr double kMaxValue = MAXIMUM;                                               \
        static constexpr std::uint32_t kLogicMask = MASK;                                          \
        static constexpr std::uint32_t kAllOnes = ALL_ONES;                                        \
    }

// The integer classes take the range of their pixel type; binary images
// hold 0 and 1.
template <ImageType T> inline constexpr double kPixelMaximum = pixel::PixelTraits<T>::kMaximum;

// The float range is a finite fraction of the largest float, so that a
// clipped result stays a number; the double range is unbounded.
inline constexpr double kFloatRange = 1e-10 * double(std::numeric_limits<float>::max());
inline constexpr double kHugeVal = std::numeric_limits<double>::infinity();

FAMILY_ROW(MM_8_BIT_BINARY, 1, 0.0, 1.0, 1u, 0xFFu);
FAMILY_ROW(MM_8_BIT_GREY, 8, 0.0, kPixelMaximum<MM_8_BIT_GREY>, 0xFFu, 0xFFu);
FAMILY_ROW(MM_12_BIT_GREY, 12, 0.0, kPixelMaximum<MM_12_BIT_GREY>, 0xFFFu, 0xFFFFu);
FAMILY_ROW(MM_16_BIT_GREY, 16, 0.0, kPixelMaximum<MM_16_BIT_GREY>, 0xFFFFu, 0xFFFFu);
FAMILY_ROW(MM_32_BIT_GREY, 32, 0.0, kPixelMaximum<MM_32_BIT_GREY>, 0xFFFFFFFFu, 0xFFFFFFFFu);
FAMILY_ROW(MM_24_BIT_COLOUR, 24, 0.0, kPixelMaximum<MM_24_BIT_COLOUR>, 0xFFu, 0xFFu);
FAMILY_ROW(MM_32_BIT_FLOAT, 32, -kFloatRange, kFloatRange, 0xFFFFFFFFu, 0xFFFFFFFFu);
FAMILY_ROW(MM_64_BIT_FLOAT, 64, -kHugeVal, kHugeVal, 0xFFFFFFFFu, 0xFFFFFFFFu);

#undef FAMILY_ROW

// The stored pixel of a family class: the store's pixel, with the colour
// pixel seen as RGBTRIPLE_Class.
template <ImageType T>
using StoredPixel = std::conditional_t<T == MM_24_BIT_COLOUR, RGBTRIPLE_Class, pixel::PixelOf<T>>;

template <class P> inline double ReadDouble(const P& p) {
    if constexpr (std::is_same_v<P, RGBTRIPLE_Class>)
        return p.Luminance();
    else
        return double(p);
}

template <class P> inline float ReadFloat(const P& p) {
    if constexpr (std::is_same_v<P, RGBTRIPLE_Class>)
        return float(p.Luminance());
    else
        return float(p);
}

template <class P> inline std::uint32_t ReadUnsigned(const P& p) {
    if constexpr (std::is_same_v<P, RGBTRIPLE_Class>)
        return std::uint32_t(p.Luminance());
    else if constexpr (std::is_floating_point_v<P>)
        return FloatToUnsigned(double(p));
    else
        return std::uint32_t(p);
}

// The float nearest to a double, rounding to nearest even: from halfway
// between the largest float and 2^128 on, an infinity (a plain conversion
// of a value beyond the float range is undefined).
inline float NearestFloat(double value) {
    constexpr double kOverflow = 340282356779733661637539395458142568448.0; // 2^128 - 2^103
    if (value >= kOverflow)
        return std::numeric_limits<float>::infinity();
    if (value <= -kOverflow)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

template <class P> inline void StoreDouble(P& p, double value) {
    if constexpr (std::is_same_v<P, RGBTRIPLE_Class>)
        p = PackedColour(std::uint64_t(TruncateToInt64(value)));
    else if constexpr (std::is_same_v<P, float>)
        p = NearestFloat(value); // a result beyond the float range is infinite
    else if constexpr (std::is_floating_point_v<P>)
        p = static_cast<P>(value);
    else
        p = static_cast<P>(std::uint64_t(TruncateToInt64(value)));
}

template <class P> inline void StoreUnsigned(P& p, std::uint32_t value) {
    if constexpr (std::is_same_v<P, RGBTRIPLE_Class>)
        p = PackedColour(value);
    else
        p = static_cast<P>(value);
}

} // namespace pixelfamily
