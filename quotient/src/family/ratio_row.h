// The ratio of two float rows into a float row: each quotient as dividing
// in double and rounding once to single precision gives it (both are the
// correctly rounded float quotient, since double carries more than twice
// the float's digits), 0 where the divisor is 0 or the quotient is
// negative or not a number; a nonzero numerator over a finite divisor whose
// quotient underflows gives +0, as the double quotient, negative or not,
// would.
#pragma once

#include "instruction_set/kernel_variants.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quotient {

void RatioRow(const float* numerator, const float* denominator, float* out, std::size_t count);

// The same of two 16-bit rows, each pixel read as its float value, in one
// pass with no float rows between: every quotient is the one RatioRow
// gives for the converted rows. Compiled for each instruction-set level,
// the best the processor runs chosen once.
using RatioRow16Kernel = void (*)(const std::uint16_t* numerator, const std::uint16_t* denominator,
                                  float* out, std::size_t count);
void RatioRow16(const std::uint16_t* numerator, const std::uint16_t* denominator, float* out,
                std::size_t count);
// Every level's build this processor runs, lowest first, for the tests.
std::vector<instruction_set::Variant<RatioRow16Kernel>> RatioRow16Variants();

} // namespace quotient
