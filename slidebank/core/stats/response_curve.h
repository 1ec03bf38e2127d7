// The dose response curve without its chart: one statistic of one parameter
// per dose, the error bar of each point, the curve's title lines and its
// axis ranges.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace slidebank {

// The value of one dose and its error bar.
struct DoseValue {
    // Nothing when the dose plots no point: it has no values, or its
    // Dispersion would divide by a mean of 0.
    std::optional<double> y;
    double error = 0; // 0 without error bars
    std::size_t n = 0;
};

// The statistic (numbers of stat_choice.h) of the dose's values; NaN values
// are missing measurements and are left out. Mean, extremes, population SD
// from one-pass sums, Dispersion s^2 / mean, the median a + (b - a) * 0.5
// for an even count, and the percentile at the extended-precision index.
// errorBar 1 gives the population SD, 2 that SD / sqrt(n).
DoseValue ComputeDoseValue(std::span<const double> values, int statistic, int percent,
                           int errorBar);

// One dose of the curve: x is its running number from 1 over all doses of
// all databases, whether it plots a point or not, so later points keep
// their place, label and colour.
struct CurvePoint {
    int x = 0;
    DoseValue value;
    std::string label; // database display name + ":" + dose name
};

// The title lines: "<statistic> of <parameter>", then "with StdDev" or
// "with StdError" with error bars.
std::vector<std::string> CurveTitleLines(int statistic, int percent, int errorBar,
                                         const std::string& parameter);

struct CurveAxes {
    double leftMinimum = 0;
    double leftMaximum = 0;
    double bottomMinimum = 0;
    double bottomMaximum = 0;
    friend bool operator==(const CurveAxes&, const CurveAxes&) = default;
};

// Left axis without error bars from 0 to 1.05 x the largest y, or, for a
// curve wholly below 0, from 1.05 x its lowest y to 0; with error bars from
// 0 (or 1.05 x the lowest lower bar end when that is below 0) to 1.05 x the
// largest upper bar end. The bottom axis from 0.75 to the last running
// number + 0.25 (from 0 while that stays at or below 0.75). An empty or flat
// left range is widened to one unit above its minimum.
CurveAxes ResponseCurveAxes(const std::vector<CurvePoint>& points, bool errorBars);

} // namespace slidebank
