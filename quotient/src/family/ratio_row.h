// The ratio of two float rows into a float row: each quotient as dividing
// in double and rounding once to single precision gives it (both are the
// correctly rounded float quotient, since double carries more than twice
// the float's digits), 0 where the divisor is 0 or the quotient is
// negative or not a number; a nonzero numerator over a finite divisor whose
// quotient underflows gives +0, as the double quotient, negative or not,
// would.
#pragma once

#include <cstddef>

namespace quotient {

void RatioRow(const float* numerator, const float* denominator, float* out, std::size_t count);

} // namespace quotient
