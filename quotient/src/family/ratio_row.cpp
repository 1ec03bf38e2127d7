#include "family/ratio_row.h"

#include <cmath>
#include <limits>

namespace quotient {

void RatioRow(const float* numerator, const float* denominator, float* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const float a = numerator[i];
        const float b = denominator[i];
        const float q = a / b;
        // Over a finite divisor a nonzero numerator has a nonzero double
        // quotient: one that rounds to a float zero is +0 (or negative: 0).
        const bool underflow =
            (q == 0.0f) & (a != 0.0f) & (std::fabs(b) < std::numeric_limits<float>::infinity());
        const bool zero = (b == 0.0f) | !(q >= 0.0f) | underflow;
        out[i] = zero ? 0.0f : q;
    }
}

} // namespace quotient
