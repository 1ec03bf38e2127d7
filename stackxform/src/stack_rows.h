// stackxform's value ranges of the pixel classes. They are the bounds the
// difference operations clip to, and differ from the pixel types' own
// ranges on purpose: the 16-bit and 32-bit grey classes share the 32-bit
// maximum, the float class is bounded at a fraction of the largest float
// and the 64-bit float class starts at the smallest positive normal double.
#pragma once

#include "pixelfamily/family_traits.h"

#include <cfloat>

namespace stackxform {

template <ImageType T> struct StackRow;

#define STACK_ROW(TYPE, BITS, MINIMUM, MAXIMUM)                                                    \
    template <> struct StackRow<TYPE> {                                                            \
        static constexpr int kBits = BITS;                                                         \
        static constexpr double kMinValue = MINIMUM;                                               \
        static constexpr double kMaxValue = MAXIMUM;                                               \
    }

STACK_ROW(MM_8_BIT_BINARY, 1, 0.0, 1.0);
STACK_ROW(MM_8_BIT_GREY, 8, 0.0, 255.0);
STACK_ROW(MM_12_BIT_GREY, 12, 0.0, 4095.0);
STACK_ROW(MM_16_BIT_GREY, 16, 0.0, 4294967295.0);
STACK_ROW(MM_32_BIT_GREY, 32, 0.0, 4294967295.0);
STACK_ROW(MM_32_BIT_FLOAT, 32, -pixelfamily::kFloatRange, pixelfamily::kFloatRange);
STACK_ROW(MM_64_BIT_FLOAT, 64, DBL_MIN, DBL_MAX);
STACK_ROW(MM_24_BIT_COLOUR, 24, 0.0, 255.0);

#undef STACK_ROW

} // namespace stackxform
