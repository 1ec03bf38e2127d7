/*
 * Reduces the readings of one dose to a plotted value with an error bar, and derives the curve's
 * title lines and axis ranges. ComputeDoseValue first sums the non-NaN values in one pass: their
 * count decides whether there is anything to compute, and the sums serve the mean, the dispersion
 * and the error bars. Extremes, median and percentile go back to the values themselves.
 * ResponseCurveAxes works on finished points, because the error bars widen the left range.
 */
#include "core/stats/response_curve.h"

#include "core/stats/descriptive_stats.h"
#include "core/stats/stat_choice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace slidebank {

namespace {

// Two doubles, and the all-ones or all-zeros mask of a comparison of them.
using Pair = double __attribute__((vector_size(16)));
using PairMask = long long __attribute__((vector_size(16)));
constexpr std::size_t kLanes = 4; // pairs summed side by side

// The sums of the values that are not NaN, in eight interleaved lanes so
// that neighbouring additions do not wait on each other; a NaN is masked to
// 0 and not counted. The sum of squares only when it is needed.
template <bool kSquares> Moments PresentMoments(std::span<const double> values) {
    Pair sum[kLanes] = {}, squares[kLanes] = {};
    PairMask count[kLanes] = {};
    const double* p = values.data();
    const std::size_t n = values.size();
    std::size_t i = 0;
    // Takes eight values a round and leaves the rest to the scalar loop: 19 values make two rounds
    // and a tail of 3.
    for (; i + 2 * kLanes <= n; i += 2 * kLanes) {
        for (std::size_t k = 0; k < kLanes; ++k) {
            Pair v;
            std::memcpy(&v, p + i + 2 * k, sizeof v);
            // NaN differs from itself, so its mask is all zeros and the AND below turns it into
            // 0.0.
            const PairMask present = v == v;
            const Pair x = reinterpret_cast<Pair>(reinterpret_cast<PairMask>(v) & present);
            sum[k] += x;
            if constexpr (kSquares)
                squares[k] += x * x;
            // The mask of a present value is -1 as an integer, so subtracting it counts one up.
            count[k] -= present;
        }
    }
    Moments m;
    for (std::size_t k = 0; k < kLanes; ++k) {
        m.sum += sum[k][0] + sum[k][1];
        m.sumSquares += squares[k][0] + squares[k][1];
        m.n += std::size_t(count[k][0] + count[k][1]);
    }
    for (; i < n; ++i) {
        const double v = p[i];
        if (v == v) {
            m.sum += v;
            // Runs without kSquares too, when the lanes have added no squares; sumSquares is then
            // incomplete and must not be read.
            m.sumSquares += v * v;
            ++m.n;
        }
    }
    return m;
}

std::vector<double> PresentValues(std::span<const double> values, std::size_t count) {
    std::vector<double> out;
    out.reserve(count);
    for (double v : values)
        if (!std::isnan(v))
            out.push_back(v);
    return out;
}

// Needs at least one value that is not NaN, or it returns the infinity it started from; the caller
// returns early on a count of 0.
double Extreme(std::span<const double> values, bool largest) {
    double best = largest ? -std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::infinity();
    for (double v : values) {
        if (std::isnan(v))
            continue;
        best = largest ? std::max(best, v) : std::min(best, v);
    }
    return best;
}

// Reorders the values, which must not be empty. nth_element leaves nothing larger than the upper
// middle in front of it, so the lower middle is the largest of that front part: 4, 1, 3, 2 gives b
// = 3, a = 2 and 2.5.
double Median(std::vector<double>& values) {
    const std::size_t n = values.size();
    const auto upper = values.begin() + std::ptrdiff_t(n / 2);
    std::nth_element(values.begin(), upper, values.end());
    const double b = *upper;
    if (n % 2 == 1)
        return b;
    const double a = *std::max_element(values.begin(), upper);
    return MidpointStep(a, b);
}

} // namespace

DoseValue ComputeDoseValue(std::span<const double> values, int statistic, int percent,
                           int errorBar) {
    const bool needsSd = statistic == kStatDispersion || errorBar != kNoErrorBar;
    const Moments m = needsSd ? PresentMoments<true>(values) : PresentMoments<false>(values);
    DoseValue out;
    out.n = m.n;
    if (m.n == 0)
        return out;
    const double sd = needsSd ? PopulationSd(m) : 0.0;
    switch (statistic) {
    case kStatMean:
        out.y = m.Mean();
        break;
    case kStatMaximum:
        out.y = Extreme(values, true);
        break;
    case kStatMinimum:
        out.y = Extreme(values, false);
        break;
    case kStatDispersion:
        if (m.Mean() != 0)
            out.y = sd * sd / m.Mean();
        break;
    case kStatMedian: {
        std::vector<double> present = PresentValues(values, m.n);
        out.y = Median(present);
        break;
    }
    case kStatPercentile: {
        std::vector<double> present = PresentValues(values, m.n);
        out.y = PercentileValue(present, percent);
        break;
    }
    default:
        break;
    }
    // Infinite readings can make the statistic infinite or NaN; the dose then plots no point but
    // keeps its n.
    if (out.y && !std::isfinite(*out.y))
        out.y.reset();
    if (errorBar == kStdDevErrorBar)
        out.error = sd;
    else if (errorBar == kStdErrorErrorBar)
        out.error = StandardError(sd, out.n);
    if (!std::isfinite(out.error))
        out.error = 0;
    return out;
}

std::vector<std::string> CurveTitleLines(int statistic, int percent, int errorBar,
                                         const std::string& parameter) {
    std::vector<std::string> lines{StatisticName(statistic, percent) + " of " + parameter};
    if (errorBar == kStdDevErrorBar)
        lines.emplace_back("with StdDev");
    else if (errorBar == kStdErrorErrorBar)
        lines.emplace_back("with StdError");
    return lines;
}

CurveAxes ResponseCurveAxes(const std::vector<CurvePoint>& points, bool errorBars) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    double lowest = inf, highest = -inf;
    int lastX = 0;
    for (const CurvePoint& p : points) {
        // Counted before the skip, so a dose without a point still takes its place on the bottom
        // axis.
        lastX = std::max(lastX, p.x);
        if (!p.value.y)
            continue;
        const double e = errorBars ? p.value.error : 0.0;
        lowest = std::min(lowest, *p.value.y - e);
        highest = std::max(highest, *p.value.y + e);
    }
    CurveAxes axes;
    if (highest != -inf) {
        if (errorBars) {
            axes.leftMinimum = lowest < 0 ? 1.05 * lowest : 0.0;
            axes.leftMaximum = 1.05 * highest;
        } else if (highest < 0) {
            // Values -4 and -2 give an axis from -4.2 to 0.
            axes.leftMinimum = 1.05 * lowest;
            axes.leftMaximum = 0;
        } else {
            axes.leftMaximum = 1.05 * highest;
        }
    }
    // Catches the untouched 0 to 0 range of a curve without points, and one whose values are all
    // 0: both become 0 to 1.
    if (!(axes.leftMaximum > axes.leftMinimum))
        axes.leftMaximum = axes.leftMinimum + 1;
    axes.bottomMaximum = lastX + 0.25;
    // One dose gives 0.75 to 1.25; without doses the axis runs from 0 to 0.25.
    if (axes.bottomMaximum > 0.75)
        axes.bottomMinimum = 0.75;
    return axes;
}

} // namespace slidebank
