// quotient's table of the pixel classes it handles: bits and value range of
// each pixel type. Nothing in quotient clamps into the range: a value is
// stored by the shared rules of family_traits.h (integers keep the low bits
// of the truncated value, floats round to single precision, colour splits
// the truncated integer into blue, green and red).
#pragma once

#include "pixel/pixel_types.h"

#include <limits>

namespace quotient {

template <ImageType T> struct QuotientRow;

#define QUOTIENT_ROW(TYPE, BITS, MAXIMUM)                                                          \
    template <> struct QuotientRow<TYPE> {                                                         \
        static constexpr int kBits = BITS;                                                         \
        static constexpr double kMinValue = TYPE == MM_32_BIT_FLOAT ? -(MAXIMUM) : 0.0;            \
        static constexpr double kMaxValue = MAXIMUM;                                               \
    }

QUOTIENT_ROW(MM_8_BIT_BINARY, 1, 1.0);
QUOTIENT_ROW(MM_8_BIT_GREY, 8, 255.0);
QUOTIENT_ROW(MM_12_BIT_GREY, 12, 4095.0);
QUOTIENT_ROW(MM_16_BIT_GREY, 16, 65535.0);
QUOTIENT_ROW(MM_24_BIT_COLOUR, 24, 16777215.0);
QUOTIENT_ROW(MM_32_BIT_FLOAT, 32, double(std::numeric_limits<float>::max()));

#undef QUOTIENT_ROW

// Whether quotient has a pixel class for the type: its row in this table.
template <ImageType T> inline constexpr bool kHasQuotientRow = requires {
    QuotientRow<T>::kBits;
};

} // namespace quotient
