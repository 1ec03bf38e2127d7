#include "core/stats/response_curve.h"

#include "core/stats/descriptive_stats.h"
#include "core/stats/stat_choice.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace slidebank {

namespace {

// The sums of the values that are not NaN, in four interleaved lanes so
// that the additions of neighbouring values do not wait on each other.
Moments PresentMoments(std::span<const double> values) {
    double sum[4] = {0, 0, 0, 0}, squares[4] = {0, 0, 0, 0};
    std::size_t count[4] = {0, 0, 0, 0};
    const std::size_t n = values.size();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        for (std::size_t k = 0; k < 4; ++k) {
            const double v = values[i + k];
            const bool present = v == v;
            const double x = present ? v : 0.0;
            sum[k] += x;
            squares[k] += x * x;
            count[k] += present ? 1 : 0;
        }
    }
    for (; i < n; ++i) {
        const double v = values[i];
        if (v == v) {
            sum[0] += v;
            squares[0] += v * v;
            ++count[0];
        }
    }
    Moments m;
    m.n = count[0] + count[1] + count[2] + count[3];
    m.sum = (sum[0] + sum[1]) + (sum[2] + sum[3]);
    m.sumSquares = (squares[0] + squares[1]) + (squares[2] + squares[3]);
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
    const Moments m = PresentMoments(values);
    DoseValue out;
    out.n = m.n;
    if (m.n == 0)
        return out;
    const bool needsSd = statistic == kStatDispersion || errorBar != kNoErrorBar;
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
            axes.leftMinimum = 1.05 * lowest;
            axes.leftMaximum = 0;
        } else {
            axes.leftMaximum = 1.05 * highest;
        }
    }
    if (!(axes.leftMaximum > axes.leftMinimum))
        axes.leftMaximum = axes.leftMinimum + 1;
    axes.bottomMaximum = lastX + 0.25;
    if (axes.bottomMaximum > 0.75)
        axes.bottomMinimum = 0.75;
    return axes;
}

} // namespace slidebank
