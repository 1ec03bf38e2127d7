/*
 * Turns running sums into standard deviations and the figures derived from them, and picks
 * percentiles without a full sort.
 */
#include "core/stats/descriptive_stats.h"

#include <algorithm>
#include <cmath>

namespace slidebank {

namespace {

double ClampedRoot(double numerator, double denominator) {
    const double v = numerator / denominator;
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(v > 0) || !std::isfinite(v))
        return 0;
    return std::sqrt(v);
}

} // namespace

double PopulationSd(const Moments& m) {
    if (m.n < 2)
        return 0;
    const double n = double(m.n);
    return ClampedRoot(n * m.sumSquares - m.sum * m.sum, n * n);
}

double SampleSd(const Moments& m) {
    if (m.n < 2)
        return 0;
    const double n = double(m.n);
    // For 1, 2, 3 the numerator is 3 * 14 - 6 * 6 = 6; over 3 * 2 the root is 1, over the
    // population form's 9 about 0.816.
    return ClampedRoot(n * m.sumSquares - m.sum * m.sum, n * (n - 1));
}

double StandardError(double sd, std::size_t n) {
    if (sd == 0 || n == 0)
        return 0;
    return sd / std::sqrt(double(n));
}

std::optional<double> Dispersion(double sd, double mean) {
    if (sd == 0)
        return 0.0;
    if (mean == 0)
        return std::nullopt;
    return sd * sd / mean;
}

std::optional<double> CoefficientOfVariation(double sd, double mean) {
    if (sd == 0)
        return 0.0;
    if (mean == 0)
        return std::nullopt;
    return sd / mean;
}

std::size_t PercentileIndex(std::size_t n, double percent) {
    // Keep the grouping, as another order can round differently and shift the index. For n = 10
    // and 55 percent the product is 5.5, so index 5.
    const long double at =
        (0.01L * static_cast<long double>(percent)) * static_cast<long double>(n);
    if (!(at > 0))
        return 0;
    if (at >= static_cast<long double>(n))
        return n - 1;
    return static_cast<std::size_t>(at);
}

std::optional<double> PercentileValue(std::vector<double>& values, double percent) {
    if (values.empty())
        return std::nullopt;
    const auto at = values.begin() + std::ptrdiff_t(PercentileIndex(values.size(), percent));
    // Puts at this position the value a full sort would put there.
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

} // namespace slidebank
