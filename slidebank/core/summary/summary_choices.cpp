/*
 * Derives the column layout of the summary table from the choices and reads the typed percentage.
 * ColumnHeadings lists the same columns that ColumnCount counts, so the two must change together.
 */
#include "core/summary/summary_choices.h"

#include <algorithm>

#include "core/stats/number_text.h"
#include "core/value/variant.h"

namespace slidebank {

bool SummaryChoices::HasIndividualStat(const std::string& name) const {
    return std::find(individualStats.begin(), individualStats.end(), name) != individualStats.end();
}

bool SummaryChoices::HasGroupStat(const std::string& name) const {
    return std::find(groupStats.begin(), groupStats.end(), name) != groupStats.end();
}

// The fixed 3 are the two headings and "n": 4 parameters with 3 statistics and hedgehog counts
// give 4 * 3 + 3 + 1 = 16.
int SummaryChoices::ColumnCount() const {
    return static_cast<int>(parameters.size()) * IndividualCount() + 3 + (hedgehogCounts ? 1 : 0);
}

std::string StatisticHeading(const std::string& parameter, const std::string& statistic,
                             double percentile, char decimalSeparator) {
    std::string name = statistic;
    if (statistic == "Median" && percentile != 50)
        name = "Percentile_" + FloatToText(percentile, decimalSeparator);
    return parameter + ": " + name;
}

std::vector<std::string> ColumnHeadings(const SummaryChoices& choices) {
    std::vector<std::string> headings{choices.groupHeading, choices.individualHeading};
    for (const auto& parameter : choices.parameters)
        for (const auto& statistic : choices.individualStats)
            headings.push_back(StatisticHeading(parameter, statistic, choices.percentile,
                                                choices.decimalSeparator));
    if (choices.hedgehogCounts)
        headings.emplace_back("Hedgehogs");
    headings.emplace_back("n");
    return headings;
}

std::optional<double> ParsePercentage(const std::string& text, char decimalSeparator) {
    const auto p = ParseFloatText(text, decimalSeparator);
    // Written as !(*p > 0) so that NaN is refused along with zero and negative numbers; 99.9
    // itself passes.
    if (!p || !(*p > 0) || *p > 99.9)
        return std::nullopt;
    return p;
}

} // namespace slidebank
