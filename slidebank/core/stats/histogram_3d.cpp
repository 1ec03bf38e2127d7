/*
 * Prepares the data for a histogram of several datasets: one common value range, one counted row
 * per dataset, and axis limits that fit around the bars. The functions do not call each other, and
 * the counted result does not store its range. The same bins, maximum and minimum therefore have
 * to be passed to the counting and to the axes.
 */
#include "core/stats/histogram_3d.h"

#include <algorithm>

namespace slidebank {

DataRange SharedValueRange(const std::vector<std::vector<double>>& datasets) {
    DataRange shared;
    bool first = true;
    for (const auto& values : datasets) {
        const DataRange own = ValueRange(values);
        // The first range replaces the zero defaults instead of being merged with them; otherwise
        // data from 5 to 9 would give 0 to 9.
        if (first) {
            shared = own;
            first = false;
            continue;
        }
        shared.minimum = std::min(shared.minimum, own.minimum);
        shared.maximum = std::max(shared.maximum, own.maximum);
    }
    return shared;
}

Histogram3d CountHistogramRows(const std::vector<std::string>& titles,
                               const std::vector<std::vector<double>>& datasets, std::int32_t bins,
                               double maximum, double minimum, bool percent,
                               char decimalSeparator) {
    Histogram3d out;
    for (std::size_t t = 0; t < datasets.size(); ++t) {
        Histogram3dRow row;
        // A dataset without a title still gets its row, with an empty title.
        row.title = t < titles.size() ? titles[t] : std::string();
        FillHistogramSeries(row.classes, datasets[t], bins, maximum, minimum, percent,
                            decimalSeparator);
        for (const auto& point : row.classes)
            out.highestClass = std::max(out.highestClass, point.y);
        out.rows.push_back(std::move(row));
    }
    return out;
}

HistogramAxes Histogram3dAxes(const Histogram3d& histogram, std::int32_t bins, double maximum,
                              double minimum, bool percent) {
    HistogramAxes axes;
    // Needs bins of at least 1. A range of 0 to 10 in 5 bins gives w = 2 and a bottom axis from -2
    // to 12, which leaves room for the outer classes centred at -1 and 11.
    const double w = (maximum - minimum) / bins;
    axes.leftMaximum = percent                      ? 103.0
                       : histogram.highestClass > 0 ? 1.05 * double(histogram.highestClass)
                                                    : 1.0;
    axes.bottomMinimum = minimum - w;
    axes.bottomMaximum = maximum + w;
    return axes;
}

} // namespace slidebank
