// Descriptive statistics shared by the analysis views: one-pass sums, the
// population and sample standard deviations built from them, the derived
// SEM, H (dispersion) and CV, and the percentile index the views use.
#pragma once

#include <cfloat>
#include <cstddef>
#include <optional>
#include <vector>

namespace slidebank {

// The percentile index is worked out in x86 80-bit extended precision, as
// users' earlier results were; another long double gives other indices.
static_assert(LDBL_MANT_DIG == 64, "the percentile index needs 80-bit extended long double");

// Running sums of values, in double.
struct Moments {
    std::size_t n = 0;
    double sum = 0;
    double sumSquares = 0;

    void Add(double x) {
        ++n;
        sum += x;
        sumSquares += x * x;
    }
    // sum / n; 0 when there is no value.
    double Mean() const { return n == 0 ? 0.0 : sum / double(n); }
};

// sqrt((n*sum(x^2) - sum(x)^2) / n^2) for n >= 2, else 0. The one-pass
// numerator can fall a little below 0 for equal values: it counts as 0.
double PopulationSd(const Moments& m);
// sqrt((n*sum(x^2) - sum(x)^2) / (n*(n-1))) for n >= 2, else 0, clamped the
// same way.
double SampleSd(const Moments& m);

// SD / sqrt(n); 0 when sd is 0.
double StandardError(double sd, std::size_t n);
// SD^2 / mean and SD / mean; 0 when sd is 0, nothing when the mean is 0
// while sd is not.
std::optional<double> Dispersion(double sd, double mean);
std::optional<double> CoefficientOfVariation(double sd, double mean);

// trunc((0.01L * percent) * n) in extended precision, clamped into
// 0 .. n-1. n must be above 0.
std::size_t PercentileIndex(std::size_t n, double percent);
// The value at PercentileIndex of the values in ascending order; nothing for
// no values. Reorders the values.
std::optional<double> PercentileValue(std::vector<double>& values, double percent);

// The two forms of the middle of an even count, a the lower and b the upper
// middle value: the replicate medians take (a + b) * 0.5, the response
// curve's median a + (b - a) * 0.5. They can differ in the last bit.
inline double MidpointAverage(double a, double b) {
    return (a + b) * 0.5;
}
inline double MidpointStep(double a, double b) {
    return a + (b - a) * 0.5;
}

} // namespace slidebank
