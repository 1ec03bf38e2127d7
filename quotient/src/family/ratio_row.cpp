#include "family/ratio_row.h"

#include <cmath>
#include <limits>

namespace quotient {

namespace {

inline float Ratio(float a, float b) {
    const float q = a / b;
    // Over a finite divisor a nonzero numerator has a nonzero double
    // quotient: one that rounds to a float zero is +0 (or negative: 0).
    const bool underflow =
        (q == 0.0f) & (a != 0.0f) & (std::fabs(b) < std::numeric_limits<float>::infinity());
    const bool zero = (b == 0.0f) | !(q >= 0.0f) | underflow;
    return zero ? 0.0f : q;
}

// Each build inlines the loop (flatten): one left out of line would run the
// baseline's code at every level.
#define QUOTIENT_RATIO_ROW16(...)                                                                  \
    __VA_ARGS__ void RatioRow16(const std::uint16_t* numerator, const std::uint16_t* denominator,  \
                                float* out, std::size_t count) {                                   \
        for (std::size_t i = 0; i < count; ++i)                                                    \
            out[i] = Ratio(float(numerator[i]), float(denominator[i]));                            \
    }

namespace baseline {
QUOTIENT_RATIO_ROW16([[gnu::flatten]])
} // namespace baseline
namespace avx2 {
QUOTIENT_RATIO_ROW16([[gnu::flatten, gnu::target("avx2")]])
} // namespace avx2
namespace avx512 {
QUOTIENT_RATIO_ROW16([[gnu::flatten, gnu::target("arch=x86-64-v4")]])
} // namespace avx512

#undef QUOTIENT_RATIO_ROW16

using instruction_set::InstructionSet;
const instruction_set::Variant<RatioRow16Kernel> kRatioRow16Variants[] = {
    {InstructionSet::Baseline, baseline::RatioRow16},
    {InstructionSet::Avx2, avx2::RatioRow16},
    {InstructionSet::Avx512, avx512::RatioRow16}};

} // namespace

void RatioRow(const float* numerator, const float* denominator, float* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        out[i] = Ratio(numerator[i], denominator[i]);
}

void RatioRow16(const std::uint16_t* numerator, const std::uint16_t* denominator, float* out,
                std::size_t count) {
    static const RatioRow16Kernel best = instruction_set::BestVariant(kRatioRow16Variants);
    best(numerator, denominator, out, count);
}

std::vector<instruction_set::Variant<RatioRow16Kernel>> RatioRow16Variants() {
    return instruction_set::RunnableVariants(kRatioRow16Variants);
}

} // namespace quotient
