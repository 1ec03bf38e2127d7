#include "core/stats/response_curve.h"

#include "core/stats/descriptive_stats.h"
#include "core/stats/stat_choice.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace slidebank {

namespace {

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

DoseValue ComputeDoseValue(std::vector<double> values, int statistic, int percent, int errorBar) {
    std::erase_if(values, [](double v) { return std::isnan(v); });
    DoseValue out;
    out.n = values.size();
    if (values.empty())
        return out;
    Moments m;
    for (double v : values)
        m.Add(v);
    const double sd = PopulationSd(m);
    switch (statistic) {
    case kStatMean:
        out.y = m.Mean();
        break;
    case kStatMaximum:
        out.y = *std::max_element(values.begin(), values.end());
        break;
    case kStatMinimum:
        out.y = *std::min_element(values.begin(), values.end());
        break;
    case kStatDispersion:
        if (m.Mean() != 0)
            out.y = sd * sd / m.Mean();
        break;
    case kStatMedian:
        out.y = Median(values);
        break;
    case kStatPercentile:
        out.y = PercentileValue(values, percent);
        break;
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
