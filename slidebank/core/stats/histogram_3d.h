// The 3-D histogram without its chart: one row of classes per dataset over
// one range shared by all datasets, and the axes around them.
#pragma once

#include "core/stats/chart_texts.h"
#include "core/stats/histogram_classes.h"
#include "core/stats/histogram_range.h"

#include <string>
#include <vector>

namespace slidebank {

// The range over every dataset together: the first sets it, each later one
// widens it. A dataset without values counts 0 as its smallest and largest
// value, as the histogram views always have; NaN values are missing.
DataRange SharedValueRange(const std::vector<std::vector<double>>& datasets);

// One row of bars.
struct Histogram3dRow {
    std::string title; // database display name + ":" + dataset name
    HistogramSeries classes;
};

// The rows of a redraw, counted through FillHistogramSeries, and the
// highest class of all rows. Throws HistogramRangeError as the counting does.
struct Histogram3d {
    std::vector<Histogram3dRow> rows;
    std::int64_t highestClass = 0;
};
Histogram3d CountHistogramRows(const std::vector<std::string>& titles,
                               const std::vector<std::vector<double>>& datasets, std::int32_t bins,
                               double maximum, double minimum, bool percent,
                               char decimalSeparator = '.');

// Left axis from 0 to 103 with percentages, else to 1.05 x the highest class
// (1 when there is none); bottom axis one bin width beyond the range.
HistogramAxes Histogram3dAxes(const Histogram3d& histogram, std::int32_t bins, double maximum,
                              double minimum, bool percent);

} // namespace slidebank
