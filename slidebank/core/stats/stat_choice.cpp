/*
 * Turns the percentage text into a number, checks the ticked statistics against it and names a
 * statistic for display. Unreadable text becomes 0, which lies outside 1 to 99, so CheckStatChoice
 * refuses it with the same range message and needs no separate parse error.
 */
#include "core/stats/stat_choice.h"

#include <charconv>

namespace slidebank {

int PercentageOfText(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return 0;
    const auto last = text.find_last_not_of(" \t");
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // from_chars takes a minus sign but no plus, so a leading plus is stepped over.
    if (*begin == '+')
        ++begin;
    int value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // The whole trimmed text has to be used up: "95%" stops at the percent sign and gives 0, as
    // does a number too large for int.
    if (error != std::errc() || stop != end)
        return 0;
    return value;
}

std::optional<StatChoiceRefusal>
CheckStatChoice(const std::array<bool, kCurveStatisticCount>& ticked,
                const std::string& percentText) {
    bool any = false;
    for (bool t : ticked)
        any = any || t;
    if (!any)
        return StatChoiceRefusal{kNoStatisticMessage, kNoStatisticCaption};
    if (ticked[kStatPercentile]) {
        const int percent = PercentageOfText(percentText);
        if (percent < 1 || percent > 99)
            return StatChoiceRefusal{kPercentageRangeMessage, kPercentageCaption};
    }
    return std::nullopt;
}

std::string StatisticName(int statistic, int percent) {
    switch (statistic) {
    case kStatMean:
        return "Mean";
    case kStatMaximum:
        return "Maximum";
    case kStatMinimum:
        return "Minimum";
    case kStatDispersion:
        return "Dispersion";
    case kStatMedian:
        return "Median";
    case kStatPercentile:
        return "Percentile (" + std::to_string(percent) + "%)";
    default:
        return {};
    }
}

} // namespace slidebank
