// Counting the values of one parameter into histogram classes: a fixed
// number of equal bins between a minimum and a maximum, plus one class for
// the values below the range and one for those above it. Both histogram
// views draw every histogram through FillHistogramSeries; neither counts on
// its own.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace slidebank {

// One drawn class: its position on the bottom axis, its count (or whole
// percentage) and the text under it.
struct HistogramPoint {
    double x = 0;
    std::int64_t y = 0;
    std::string label;
    friend bool operator==(const HistogramPoint&, const HistogramPoint&) = default;
};

using HistogramSeries = std::vector<HistogramPoint>;

// A range or bin count that cannot be counted into; what() is the message
// the view shows (caption kHistogramCaption).
class HistogramRangeError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

inline constexpr const char* kHistogramCaption = "Histogram";
inline constexpr const char* kMinimumAboveMaximumMessage =
    "Minimum value must be less than maximum value";
inline constexpr const char* kInvalidBinCountMessage = "Number of bins must be between 1 and ";
inline constexpr const char* kRangeTooWideMessage = "The range is too wide to count";

// The largest number of bins the counting accepts (the views' spinner stops
// at 100; the defaults file may hold anything).
inline constexpr std::int32_t kMaxHistogramBins = 1'000'000;

// Throws HistogramRangeError when minimum > maximum, either is not a finite
// number, their distance overflows, or bins is outside 1..kMaxHistogramBins.
// Equal ends are allowed.
void CheckHistogramRange(std::int32_t bins, double maximum, double minimum);

// bins + 2 counters for the values of source:
//   [0]          v < minimum
//   [k], 1..bins minimum + (k-1)w <= v < minimum + kw, w = (maximum-minimum)/bins;
//                v = maximum counts in [bins]; a value that lies below an
//                inner edge by less than 1e-9 of w (the rounding of decimal
//                input) counts in the class above that edge
//   [bins + 1]   v > maximum
// NaN values are missing measurements and are not counted. Throws as
// CheckHistogramRange.
std::vector<std::int64_t> CountHistogramClasses(std::span<const double> source, std::int32_t bins,
                                                double maximum, double minimum);

// Whole percentages of the total: (100 x c) div total for each counter;
// all 0 when total is 0.
std::vector<std::int64_t> HistogramPercentages(const std::vector<std::int64_t>& counts,
                                               std::int64_t total);

// Counts source (percent: as whole percentages of the values counted) and
// appends one point per class to target in ascending X: the "<" class at
// minimum - w/2 labelled "<" + the minimum as default float text, each bin at
// its centre labelled with the centre to two decimals, the ">" class at
// minimum + bins*w + w/2 labelled ">" + the maximum. Note the order of the
// range arguments: maximum first. Throws as CheckHistogramRange, leaving
// target unchanged.
void FillHistogramSeries(HistogramSeries& target, std::span<const double> source, std::int32_t bins,
                         double maximum, double minimum, bool percent, char decimalSeparator = '.');

} // namespace slidebank
