// What one Update of the summary table was asked for, and the column
// headings that follow from it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace slidebank {

struct SummaryChoices {
    std::vector<std::string> parameters;      // in list order
    std::vector<std::string> individualStats; // "Mean" or "Median", then SD, SEM, H, CV
    std::vector<std::string> groupStats;      // any of SD, SEM, H, CV, Hedgehogs
    bool meanChosen = true;
    double percentile = 50;
    int decimals = 3;
    std::string groupHeading = "Group ";
    std::string individualHeading = "Individual";
    bool hedgehogCounts = false;
    bool perSlide = false;
    bool naturalLog = false;
    char decimalSeparator = '.';

    bool HasIndividualStat(const std::string& name) const;
    bool HasGroupStat(const std::string& name) const;
    // The individual statistics count (k) and the group block's rows under
    // "Mean" plus 2.
    int IndividualCount() const { return static_cast<int>(individualStats.size()); }
    int GroupCount() const { return static_cast<int>(groupStats.size()) + 2; }
    // (parameters x individual statistics) + 3, plus 1 with hedgehog counts.
    int ColumnCount() const;
};

// "Tail_DNA: Mean"; "Median" reads "Percentile_" and the percentage unless
// the percentage is 50 ("Tail_DNA: Percentile_75").
std::string StatisticHeading(const std::string& parameter, const std::string& statistic,
                             double percentile, char decimalSeparator = '.');

// Row 0 of the table: the two headings, the statistic headings of every
// parameter, "Hedgehogs" when on, "n".
std::vector<std::string> ColumnHeadings(const SummaryChoices& choices);

inline constexpr const char* kPercentageMessage = "Please enter a valid percentage";
inline constexpr const char* kPercentileCaption = "Percentile";

// The percentage typed into the window: a number above 0 and at most 99.9;
// nothing for anything else.
std::optional<double> ParsePercentage(const std::string& text, char decimalSeparator = '.');

} // namespace slidebank
