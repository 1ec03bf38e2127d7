/*
 * Joins the chart views' texts and works out the histogram's axis limits, keeping nothing between
 * calls. The axis limits and the bin width text each compute the width by the same formula, so a
 * change to one belongs in the other too.
 */
#include "core/stats/chart_texts.h"

#include "core/stats/float_pattern.h"

#include <algorithm>

namespace slidebank {

std::string DatabaseDisplayName(const std::string& caption) {
    const auto colon = caption.find(':');
    if (colon == std::string::npos)
        return caption;
    // The limit matters for a caption that ends in ":", where colon + 2 lies past the end and
    // substr would throw; the result is then empty.
    return caption.substr(std::min(caption.size(), colon + 2));
}

std::string FileNameOfPath(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ChartCaption(const std::string& prefix, const std::string& table,
                         const std::string& path, const std::string& dataset) {
    std::string out = prefix + table + " : " + FileNameOfPath(path);
    if (!dataset.empty())
        out += ";" + dataset;
    return out;
}

std::string ChartSubTitle(const std::string& path, const std::string& dataset) {
    return dataset.empty() ? path : path + ";" + dataset;
}

std::string ChartPrintHeader(const std::string& domainUserName,
                             const std::optional<std::string>& study,
                             const std::string& dateTimeText) {
    std::string out = "UserName: " + domainUserName;
    // A study that is present but empty still gets its label.
    if (study)
        out += "    Study: " + *study;
    return out + "    " + dateTimeText;
}

HistogramAxes HistogramAxesFor(const HistogramSeries& series, std::int32_t bins, double maximum,
                               double minimum, bool percent) {
    std::int64_t highest = 0;
    for (const auto& p : series)
        highest = std::max(highest, p.y);
    const double width = bins > 0 ? (maximum - minimum) / bins : 0;
    // For 10 bins from 0 to 100 the bottom axis runs from -10 to 110, and a highest class of 200
    // gives a left maximum of 210. Without bins the width is 0 and the axis ends at the range
    // itself.
    return {percent ? 103.0 : 1.05 * double(highest), minimum - width, maximum + width};
}

std::string FrequencyAxisTitle(bool percent) {
    return percent ? "FREQUENCY (%)" : "FREQUENCY";
}

std::string BinWidthText(std::int32_t bins, double maximum, double minimum, char decimalSeparator) {
    const double width = bins > 0 ? (maximum - minimum) / bins : 0;
    return "Bin Width: " + FormatFixed(width, 2, decimalSeparator);
}

} // namespace slidebank
