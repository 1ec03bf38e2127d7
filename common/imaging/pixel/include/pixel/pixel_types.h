// The C++ pixel type of each of the image store's 19 pixel types, one
// dispatch from a run-time type number to code written for one pixel type,
// and the saturating casts between pixel values.
//
// Each pixel type's C++ type has the size the store gives it (the store's
// bytes-per-pixel table), so a typed row pointer steps exactly one stored
// pixel:
//
//   number  ImageType             Pixel      value range
//    0,1,2  1/4/8-bit binary      uint8_t    0..255 (one byte each)
//    3      MM_8_BIT_GREY         uint8_t    0..255
//    4      MM_12_BIT_GREY        uint16_t   0..4095 (12 bits in a 16-bit word)
//    5      MM_16_BIT_GREY        uint16_t   0..65535
//    6      MM_32_BIT_GREY        uint32_t
//    7      MM_64_BIT_GREY        uint64_t
//    8      MM_24_BIT_COLOUR      Bgr24      blue, green, red
//    9      MM_32_BIT_FLOAT       float
//   10      MM_64_BIT_FLOAT       double
//   11      MM_32_BIT_COLOUR      Bgra32     blue, green, red, fourth byte
//   12      MM_24_BIT_REVCOLOUR   Rgb24      red, green, blue
//   13      MM_32_BIT_REVCOLOUR   Rgba32     red, green, blue, fourth byte
//   14-17   36/48-bit colours     uint8_t    the store gives them one byte
//   18      MM_64_BIT_COMPLEX     Complex64  real and imaginary float
//
// Dispatch: VisitPixelType(type, f) calls f(PixelTag<T>{}) for the ImageType
// T with that number, so that f is compiled once per pixel type:
//
//   double sum = 0;
//   bool known = pixel::VisitPixelType(type, [&](auto tag) {
//       using P = typename decltype(tag)::Pixel;
//       if constexpr (pixel::kIsGrey<P>)
//           for (const P& v : row) sum += double(v);
//   });
//
// Named sets of types (the byte greys, the reversed colours, ...) are in
// type_sets.h beside this header.
//
// Facts by type number, for code that has only the number: PixelBytes,
// PixelChannels, IsColourType, PixelMaximum; the display map's sizes
// (MapIndexRange, MapTableSize, MapTableSizeFits) and the index of a float
// value in it (FloatMapIndex).
//
// Saturating casts: SaturateCast<To>(from) between arithmetic types clamps
// to the range of To, truncates a floating value toward zero when To is an
// integer, and gives 0 for NaN. SaturatePixel<T>(value) does the same into
// the value range of ImageType T (0..4095 for 12-bit grey).
#pragma once

#include "imagestore/images.h"
#include "pixel/float_rules.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace pixel {

struct Bgr24 {
    std::uint8_t blue, green, red;
    friend bool operator==(const Bgr24&, const Bgr24&) = default;
};
struct Bgra32 {
    std::uint8_t blue, green, red, fourth;
    friend bool operator==(const Bgra32&, const Bgra32&) = default;
};
struct Rgb24 {
    std::uint8_t red, green, blue;
    friend bool operator==(const Rgb24&, const Rgb24&) = default;
};
struct Rgba32 {
    std::uint8_t red, green, blue, fourth;
    friend bool operator==(const Rgba32&, const Rgba32&) = default;
};
struct Complex64 {
    float real, imaginary;
    friend bool operator==(const Complex64&, const Complex64&) = default;
};

static_assert(sizeof(Bgr24) == 3 && sizeof(Rgb24) == 3 && alignof(Bgr24) == 1);
static_assert(sizeof(Bgra32) == 4 && sizeof(Rgba32) == 4 && alignof(Bgra32) == 1);
static_assert(sizeof(Complex64) == 8);

inline constexpr int kPixelTypeCount = 19;

template <ImageType T> struct PixelTraits;

#define PIXEL_TRAITS(TYPE, PIXEL, MAXIMUM)                                                         \
    template <> struct PixelTraits<TYPE> {                                                         \
        using Pixel = PIXEL;                                                                       \
        static constexpr double kMaximum = MAXIMUM;                                                \
    }

// kMaximum is the largest value of a channel (of the real part for complex,
// of the whole value for grey and float types).
PIXEL_TRAITS(MM_1_BIT_BINARY, std::uint8_t, 255.0);
PIXEL_TRAITS(MM_4_BIT_BINARY, std::uint8_t, 255.0);
PIXEL_TRAITS(MM_8_BIT_BINARY, std::uint8_t, 255.0);
PIXEL_TRAITS(MM_8_BIT_GREY, std::uint8_t, 255.0);
PIXEL_TRAITS(MM_12_BIT_GREY, std::uint16_t, 4095.0);
PIXEL_TRAITS(MM_16_BIT_GREY, std::uint16_t, 65535.0);
PIXEL_TRAITS(MM_32_BIT_GREY, std::uint32_t, 4294967295.0);
PIXEL_TRAITS(MM_64_BIT_GREY, std::uint64_t, 18446744073709551615.0);
PIXEL_TRAITS(MM_24_BIT_COLOUR, Bgr24, 255.0);
PIXEL_TRAITS(MM_32_BIT_FLOAT, float, double(std::numeric_limits<float>::max()));
PIXEL_TRAITS(MM_64_BIT_FLOAT, double, std::numeric_limits<double>::max());
PIXEL_TRAITS(MM_32_BIT_COLOUR, Bgra32, 255.0);
PIXEL_TRAITS(MM_24_BIT_REVCOLOUR, Rgb24, 255.0);
PIXEL_TRAITS(MM_32_BIT_REVCOLOUR, Rgba32, 255.0);
PIXEL_TRAITS(MM_36_BIT_COLOUR, std::uint8_t, 255.0);
PIXEL_TRAITS(MM_36_BIT_REVCOLOUR, std::uint8_t, 255.0);
PIXEL_TRAITS(MM_48_BIT_COLOUR, std::uint8_t, 255.0);
PIXEL_TRAITS(MM_48_BIT_REVCOLOUR, std::uint8_t, 255.0);
PIXEL_TRAITS(MM_64_BIT_COMPLEX, Complex64, double(std::numeric_limits<float>::max()));

#undef PIXEL_TRAITS

template <ImageType T> using PixelOf = typename PixelTraits<T>::Pixel;

// Scalar pixels: the grey types (one number per pixel, integer or float).
template <class P> inline constexpr bool kIsGrey = std::is_arithmetic_v<P>;
// Pixels with three colour channels (blue, green, red in some order).
template <class P>
inline constexpr bool kIsColour = std::is_same_v<P, Bgr24> || std::is_same_v<P, Bgra32> ||
                                  std::is_same_v<P, Rgb24> || std::is_same_v<P, Rgba32>;
// Numbers in a pixel: three for the colours (the fourth byte of a 32-bit
// colour is no channel), two for complex, one otherwise.
template <class P>
inline constexpr int kChannels = kIsColour<P>                   ? 3
                                 : std::is_same_v<P, Complex64> ? 2
                                                                : 1;

// What VisitPixelType hands to its function: the ImageType and its pixel.
template <ImageType T> struct PixelTag {
    static constexpr ImageType kType = T;
    using Pixel = PixelOf<T>;
    static constexpr double kMaximum = PixelTraits<T>::kMaximum;
    static constexpr int kChannels = pixel::kChannels<PixelOf<T>>;
};

namespace detail {
template <int N, class F> constexpr bool visitFrom(int type, F& f) {
    if constexpr (N < kPixelTypeCount) {
        if (type == N) {
            f(PixelTag<static_cast<ImageType>(N)>{});
            return true;
        }
        return visitFrom<N + 1>(type, f);
    } else {
        return false;
    }
}
} // namespace detail

// Calls f(PixelTag<T>{}) for the pixel type numbered `type` and returns true;
// returns false, without calling f, for a number that is no pixel type.
template <class F> constexpr bool VisitPixelType(int type, F&& f) {
    return detail::visitFrom<0>(type, f);
}

// The stored size of one pixel of the type numbered `type` (0 for a number
// that is no pixel type).
constexpr std::uint32_t PixelBytes(int type) {
    std::uint32_t bytes = 0;
    VisitPixelType(type, [&](auto tag) { bytes = sizeof(typename decltype(tag)::Pixel); });
    return bytes;
}

// The number of channels of the type numbered `type` (0 for a number that
// is no pixel type).
constexpr int PixelChannels(int type) {
    int channels = 0;
    VisitPixelType(type, [&](auto tag) { channels = kChannels<typename decltype(tag)::Pixel>; });
    return channels;
}

// Whether the type numbered `type` is one of the four colour types: 24- and
// 32-bit colour in either channel order.
constexpr bool IsColourType(int type) {
    bool colour = false;
    VisitPixelType(type, [&](auto tag) { colour = kIsColour<typename decltype(tag)::Pixel>; });
    return colour;
}

// The largest channel value of the type numbered `type` (its kMaximum; 0
// for a number that is no pixel type).
constexpr double PixelMaximum(int type) {
    double maximum = 0;
    VisitPixelType(type, [&](auto tag) { maximum = decltype(tag)::kMaximum; });
    return maximum;
}

// The display map: one 8-bit level per index a pixel of the type yields.
// The 24-bit colour type and every number from 32-bit colour up keep a
// three-part table (768 entries, 256 per channel).
constexpr bool HasColourMapTable(int type) {
    return type == MM_24_BIT_COLOUR || type >= MM_32_BIT_COLOUR;
}

// The indices a pixel of the type can look up: 4096 for 12-bit grey (the
// value AND 0x0FFF), 65536 for 16- and 32-bit grey and 32-bit float, 768
// for the three-part tables, 256 otherwise.
constexpr std::uint32_t MapIndexRange(int type) {
    switch (type) {
    case MM_12_BIT_GREY:
        return 4096;
    case MM_16_BIT_GREY:
    case MM_32_BIT_GREY:
    case MM_32_BIT_FLOAT:
        return 65536;
    default:
        return HasColourMapTable(type) ? 768 : 256;
    }
}

// The entries of a stored map table: the index range, but 1024 for a 12-bit
// image holding 10-bit data and 16384 for a 16-bit image holding 14-bit
// data (`narrowData`; other types ignore it).
constexpr std::uint32_t MapTableSize(int type, bool narrowData) {
    if (narrowData && type == MM_12_BIT_GREY)
        return 1024;
    if (narrowData && type == MM_16_BIT_GREY)
        return 16384;
    return MapIndexRange(type);
}

// Whether a stored table of `entries` entries can belong to the type, with
// or without narrow data.
constexpr bool MapTableSizeFits(int type, std::uint32_t entries) {
    return entries == MapTableSize(type, false) || entries == MapTableSize(type, true);
}

// Float values index a 65536-entry map: the map's minimum at 0, its maximum
// at kFloatMapSpan (255 x 256, the top 8-bit level's first index), by the
// display's own rule (float_rules.h).
inline constexpr double kFloatMapSpan = kTopLevelFloatRule.span;

// The map index of a float value v for the map range min .. max: 0 below
// min and for NaN, 65535 above max, else (v - min) x 65280 / (max - min)
// truncated, the range taken as 1 when min equals max.
constexpr std::uint32_t FloatMapIndex(double v, double min, double max) {
    return FloatIndex(kTopLevelFloatRule, v, min, max);
}

// The value of `from` in the arithmetic type To: clamped to To's range, a
// floating value truncated toward zero for an integer To, NaN as 0 (NaN and
// infinities stay what they are in a floating To).
template <class To, class From> constexpr To SaturateCast(From from) {
    static_assert(std::is_arithmetic_v<To> && std::is_arithmetic_v<From>);
    using ToLimits = std::numeric_limits<To>;
    if constexpr (std::is_same_v<To, bool>) {
        return from != From(0);
    } else if constexpr (std::is_floating_point_v<To>) {
        if constexpr (std::is_floating_point_v<From> && sizeof(From) > sizeof(To)) {
            if (from > From(ToLimits::max()) && from != std::numeric_limits<From>::infinity())
                return ToLimits::max();
            if (from < From(ToLimits::lowest()) && from != -std::numeric_limits<From>::infinity())
                return ToLimits::lowest();
        }
        return static_cast<To>(from);
    } else if constexpr (std::is_floating_point_v<From>) {
        if (std::isnan(from))
            return To(0);
        // The bounds as From: exact for the minimum (0 or a power of two);
        // the maximum may round up, so compare with >=.
        if (from <= From(ToLimits::min()))
            return ToLimits::min();
        if (from >= From(ToLimits::max()))
            return ToLimits::max();
        return static_cast<To>(std::trunc(from));
    } else if constexpr (std::is_signed_v<From> && std::is_signed_v<To>) {
        if (std::intmax_t(from) < std::intmax_t(ToLimits::min()))
            return ToLimits::min();
        if (std::intmax_t(from) > std::intmax_t(ToLimits::max()))
            return ToLimits::max();
        return static_cast<To>(from);
    } else if constexpr (std::is_signed_v<From>) {
        if (from < From(0))
            return To(0);
        if (std::uintmax_t(from) > std::uintmax_t(ToLimits::max()))
            return ToLimits::max();
        return static_cast<To>(from);
    } else {
        if (std::uintmax_t(from) > std::uintmax_t(ToLimits::max()))
            return ToLimits::max();
        return static_cast<To>(from);
    }
}

// The value as a pixel of the grey ImageType T: SaturateCast to its C++ type,
// then clamped to the type's maximum (4095 for 12-bit grey).
template <ImageType T, class From> constexpr PixelOf<T> SaturatePixel(From from) {
    using P = PixelOf<T>;
    static_assert(kIsGrey<P>, "SaturatePixel is for types with one number per pixel");
    P value = SaturateCast<P>(from);
    if constexpr (std::is_integral_v<P> &&
                  PixelTraits<T>::kMaximum < double(std::numeric_limits<P>::max())) {
        constexpr P kMax = P(PixelTraits<T>::kMaximum);
        if (value > kMax)
            value = kMax;
    }
    return value;
}

} // namespace pixel
