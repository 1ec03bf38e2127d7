/*
 * Turns a list of values into labelled histogram points. The range is checked first, each value
 * then raises at most one counter, the counters are turned into percentages if asked for, and the
 * points are appended last. Because the counting comes before target is touched, a refused range
 * leaves the series as it was.
 */
#include "core/stats/histogram_classes.h"

#include "core/stats/float_pattern.h"
#include "core/value/variant.h"

#include <cmath>

namespace slidebank {

namespace {

// How close below an inner bin edge (in bin widths) a value may lie and still
// count as on the edge: decimal input such as 0.3 with a width of 0.1 gives
// 2.9999999999999996 widths.
constexpr double kEdgeTolerance = 1e-9;

} // namespace

void CheckHistogramRange(std::int32_t bins, double maximum, double minimum) {
    if (bins < 1 || bins > kMaxHistogramBins)
        throw HistogramRangeError(kInvalidBinCountMessage + std::to_string(kMaxHistogramBins));
    // The finiteness tests also catch NaN, which the comparison alone would let through.
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || minimum > maximum)
        throw HistogramRangeError(kMinimumAboveMaximumMessage);
    // Two finite ends can still lie too far apart: -1e308 and 1e308 differ by more than a double
    // holds, and the width would become infinite.
    if (!std::isfinite(maximum - minimum))
        throw HistogramRangeError(kRangeTooWideMessage);
}

std::vector<std::int64_t> CountHistogramClasses(std::span<const double> source, std::int32_t bins,
                                                double maximum, double minimum) {
    CheckHistogramRange(bins, maximum, minimum);
    std::vector<std::int64_t> counts(std::size_t(bins) + 2, 0);
    const double width = (maximum - minimum) / bins;
    const double nearlyOne = 1.0 - kEdgeTolerance;
    std::int64_t* const c = counts.data();
    for (double v : source) {
        // NaN fails all three comparisons of this chain and so reaches no counter.
        if (v >= minimum && v <= maximum) {
            const double d = v - minimum;
            std::int64_t j = 0;
            // A zero offset never divides, so a zero width (minimum equal to
            // maximum) puts every value of the range into the one bin.
            if (d != 0) {
                // With a range of 0 to 1 in 10 bins, 0.3 gives q = 2.9999999999999996 and j = 2;
                // the fraction exceeds nearlyOne, so j becomes 3 and the value counts in c[4], the
                // bin that starts at 0.3.
                const double q = d / width;
                j = std::int64_t(q);
                if (q - double(j) > nearlyOne)
                    ++j;
                // The maximum itself lands one past the last bin: 10 in a range of 0 to 10 with 5
                // bins gives j = 5, which is pulled back to 4 and counted in c[5].
                if (j >= bins)
                    j = bins - 1;
            }
            ++c[j + 1];
        } else if (v < minimum) {
            ++c[0];
        } else if (v > maximum) {
            ++c[bins + 1];
        }
    }
    return counts;
}

std::vector<std::int64_t> HistogramPercentages(const std::vector<std::int64_t>& counts,
                                               std::int64_t total) {
    std::vector<std::int64_t> out(counts.size(), 0);
    if (total <= 0)
        return out;
    // The division drops the fraction, so the percentages may add up to less than 100: three equal
    // counters give 33 each.
    for (std::size_t i = 0; i < counts.size(); ++i)
        out[i] = (100 * counts[i]) / total;
    return out;
}

void FillHistogramSeries(HistogramSeries& target, std::span<const double> source, std::int32_t bins,
                         double maximum, double minimum, bool percent, char decimalSeparator) {
    std::vector<std::int64_t> counts = CountHistogramClasses(source, bins, maximum, minimum);
    if (percent) {
        // The total includes both outer classes, so the percentages refer to all counted values
        // and not just to those inside the range.
        std::int64_t total = 0;
        for (std::int64_t c : counts)
            total += c;
        counts = HistogramPercentages(counts, total);
    }

    const double width = (maximum - minimum) / bins;
    target.reserve(target.size() + counts.size());
    target.push_back({minimum - width / 2, counts[0],
                      std::string("<").append(FloatToText(minimum, decimalSeparator))});
    for (std::int32_t k = 1; k <= bins; ++k) {
        // Each centre is computed from k rather than by adding the width repeatedly, so rounding
        // errors do not build up. A range of 0 to 10 in 5 bins gives 1, 3, 5, 7 and 9.
        const double x = minimum + (k - 1) * width + width / 2;
        target.push_back({x, counts[std::size_t(k)], FormatFixed(x, 2, decimalSeparator)});
    }
    target.push_back({minimum + bins * width + width / 2, counts[std::size_t(bins) + 1],
                      std::string(">").append(FloatToText(maximum, decimalSeparator))});
}

} // namespace slidebank
