// The statistics a dose response curve can plot and the error bars it can
// draw, by the numbers the statistic dialog and the curve share, and the
// checks the dialog makes before it closes with OK.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace slidebank {

// 0 Mean, 1 Maximum, 2 Minimum, 3 Dispersion, 4 Median, 5 Percentile.
enum CurveStatistic : int {
    kStatMean = 0,
    kStatMaximum = 1,
    kStatMinimum = 2,
    kStatDispersion = 3,
    kStatMedian = 4,
    kStatPercentile = 5,
};
inline constexpr int kCurveStatisticCount = 6;

// 0 none, 1 standard deviation, 2 standard error.
enum ErrorBarKind : int {
    kNoErrorBar = 0,
    kStdDevErrorBar = 1,
    kStdErrorErrorBar = 2,
};

inline constexpr const char* kNoStatisticMessage = "At least one statistic must be selected!";
inline constexpr const char* kNoStatisticCaption = "Select Statistic";
inline constexpr const char* kPercentageRangeMessage =
    "Percentage must be an integer between 1 and 99";
inline constexpr const char* kPercentageCaption = "Percentile";

// The percentage field's text, trimmed, as an integer; a text that is no
// integer counts as 0.
int PercentageOfText(const std::string& text);

// Why the dialog may not close with OK.
struct StatChoiceRefusal {
    std::string text;
    std::string caption;
    friend bool operator==(const StatChoiceRefusal&, const StatChoiceRefusal&) = default;
};

// Nothing ticked, or Percentile ticked with a percentage outside 1..99.
std::optional<StatChoiceRefusal>
CheckStatChoice(const std::array<bool, kCurveStatisticCount>& ticked,
                const std::string& percentText);

// "Mean", "Maximum", "Minimum", "Dispersion", "Median" or
// "Percentile (95%)"; empty for a number outside 0..5.
std::string StatisticName(int statistic, int percent);

} // namespace slidebank
