/*
 * Turns a control's levels and its histogram counts into pixel geometry for the plot.
 * ChartWindowFor picks the value range to show, and ColumnBarTops places bin edges in that window
 * through CalculateChartPosition, then scales the counts with TranslateHisto and BarTop. Bins
 * outside the window collapse onto its edge columns. No state is kept between calls.
 */
#include "histo_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tonescale {

std::int64_t TranslateHisto(std::int64_t count, bool logScale) {
    if (!logScale || count == 0)
        return count;
    if (count < 0)
        return 0;
    return static_cast<std::int64_t>(10.0 * std::log10(static_cast<double>(count)));
}

int CalculateChartPosition(double value, double low, double width) {
    if (width == 0.0)
        return kPlotRight;
    const double x = (value - low) * 256.0 / width + kPlotLeft;
    if (std::isnan(x))
        return kPlotLeft;
    // Clamped while still a double, because converting an out-of-range double to int is undefined.
    return static_cast<int>(std::clamp(std::trunc(x), double(kPlotLeft), double(kPlotRight)));
}

int LevelScale::levelOf(double value) const {
    const double level = std::trunc((value - offset) / effectiveScale());
    if (std::isnan(level))
        return 0;
    return static_cast<int>(std::clamp(level, double(std::numeric_limits<int>::min()),
                                       double(std::numeric_limits<int>::max())));
}

double LevelScale::checkValueRange(double value) const {
    const double top = valueOf(range - 1);
    if (value > top)
        value = top;
    const double bottom = valueOf(0);
    if (value < bottom)
        value = bottom;
    return value;
}

ChartWindow ChartWindowFor(const LevelScale& levels, double minValue, double maxValue, bool zoom) {
    ChartWindow w{levels.offset, levels.range * levels.scale};
    const double span = 2.0 * (maxValue - minValue);
    if (zoom && span < w.width) {
        // With range 256, scale 1 and offset 0, markers 100 and 104 give span 8, widened to 16,
        // and low 102 - 8 = 94.
        w.width = std::max(span, 16.0 * levels.scale);
        w.low = (maxValue + minValue) / 2.0 - w.width / 2.0;
        if (w.low < levels.offset)
            w.low = levels.offset;
        // Markers 250 and 254 on that range would start the window at 244, so it slides back to
        // 240 and ends at 256.
        const double highest = levels.offset + levels.range * levels.scale - w.width;
        if (w.low > highest)
            w.low = highest;
    }
    return w;
}

int BarTop(std::int64_t translated, std::int64_t span) {
    if (span == 0)
        return kPlotBottom;
    return static_cast<int>(kPlotBottom - translated * 48 / span);
}

ColumnTops ColumnBarTops(const std::int32_t* counts, double histoLow, double histoHigh,
                         const ChartWindow& window, bool logScale) {
    ColumnTops tops;
    tops.fill(kPlotBottom);
    const auto [lo, hi] = std::minmax_element(counts, counts + kHistogramBins);
    const std::int64_t span = TranslateHisto(*hi, logScale) - TranslateHisto(*lo, logScale);
    if (span == 0)
        return tops;
    const double binWidth = (histoHigh - histoLow) / kHistogramBins;
    auto xOf = [&](int bin) {
        return CalculateChartPosition(bin * binWidth + histoLow, window.low, window.width);
    };
    int x0 = xOf(0);
    for (int b = 0; b < kHistogramBins - 1; ++b) {
        const int x1 = xOf(b + 1);
        const int top = BarTop(TranslateHisto(counts[b], logScale), span);
        // The x == x0 test gives a bin narrower than a pixel its one column. Where several bins
        // share a column, the smallest y, the tallest bar, wins.
        for (int x = x0; x == x0 || x < x1; ++x)
            tops[x - kPlotLeft] = std::min(tops[x - kPlotLeft], top);
        x0 = x1;
    }
    return tops;
}

} // namespace tonescale
