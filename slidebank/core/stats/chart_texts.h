// The texts and axis ranges the chart views build around their data:
// window captions, sub-titles, the print header and the histogram's axes.
#pragma once

#include "core/stats/histogram_classes.h"

#include <optional>
#include <string>

namespace slidebank {

// A database window's caption ("Database Open: " + path) without everything
// up to and including its first ":" and the one character after it: the
// file path. A caption without ":" is taken whole.
std::string DatabaseDisplayName(const std::string& caption);

// The file name of a path, without its folders.
std::string FileNameOfPath(const std::string& path);

// prefix + table + " : " + file name of path, then ";" + dataset when the
// dataset name is not empty: ChartCaption("Frequency Histogram of ", "DATA",
// "/data/run1.qdb", "Slide 3") is "Frequency Histogram of DATA : run1.qdb;Slide 3".
std::string ChartCaption(const std::string& prefix, const std::string& table,
                         const std::string& path, const std::string& dataset);

// The path, then ";" + dataset when the dataset name is not empty.
std::string ChartSubTitle(const std::string& path, const std::string& dataset);

// "UserName: " + domain and user, then "    Study: " + study when there is
// one, then "    " + the date and time ("yyyy-mm-dd HH:NN:SS").
std::string ChartPrintHeader(const std::string& domainUserName,
                             const std::optional<std::string>& study,
                             const std::string& dateTimeText);

// Fixed axis ranges of a frequency histogram: the left axis from 0 to 103
// with percentages, else to 1.05 x the highest class; the bottom axis one
// bin width beyond the range on both sides, where the outer classes stand.
struct HistogramAxes {
    double leftMaximum = 0;
    double bottomMinimum = 0;
    double bottomMaximum = 0;
};
HistogramAxes HistogramAxesFor(const HistogramSeries& series, std::int32_t bins, double maximum,
                               double minimum, bool percent);

// "FREQUENCY", or "FREQUENCY (%)" with percentages.
std::string FrequencyAxisTitle(bool percent);

// "Bin Width: " + the width to two decimals.
std::string BinWidthText(std::int32_t bins, double maximum, double minimum,
                         char decimalSeparator = '.');

} // namespace slidebank
