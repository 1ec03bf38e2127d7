// The chart of a min/max histogram control, without the widget: where a
// value lands on the 256-pixel plot, the window the plot shows (the whole
// range or a zoom around the markers), bar heights on the count scale and
// the bars collapsed to one per pixel column.
#pragma once

#include <array>
#include <cstdint>

namespace tonescale {

// Plot area of the chart in client pixels (inclusive).
inline constexpr int kPlotLeft = 8;
inline constexpr int kPlotRight = 264;
inline constexpr int kPlotTop = 8;
inline constexpr int kPlotBottom = 56;
inline constexpr int kHistogramBins = 4096;

// A count on the bar scale: 10 x log10(count) truncated with the log scale
// (0 for a count of 0 or below), else the count itself.
std::int64_t TranslateHisto(std::int64_t count, bool logScale);

// (value - low) x 256 / width + 8 truncated and clamped into 8..264; 264
// when the width is 0.
int CalculateChartPosition(double value, double low, double width);

// The levels of a control: value of level i = i x scale + offset.
struct LevelScale {
    int range = 0;
    double scale = 1.0; // 0 counts as 1.0
    double offset = 0.0;
    double effectiveScale() const { return scale == 0.0 ? 1.0 : scale; }
    double valueOf(double level) const { return level * scale + offset; }
    // (value - offset) / scale truncated toward zero.
    int levelOf(double value) const;
    // Clamps the value into [value of level 0, value of level range - 1].
    double checkValueRange(double value) const;
};

struct ChartWindow {
    double low = 0.0;
    double width = 0.0;
};

// The whole range, or with zoom a window twice as wide as the markers'
// distance (at least 16 levels), centred on them and kept inside the range.
ChartWindow ChartWindowFor(const LevelScale& levels, double minValue, double maxValue, bool zoom);

// Top y of the bar of a count: 56 - translated x 48 / span (integer
// division). A span of 0 has no scale: no bar (56).
int BarTop(std::int64_t translated, std::int64_t span);

// For each pixel column x = 8..264 (index x - 8), the top of the tallest bar
// drawn there (bars are lines from y 56 up to, not including, their top), or
// 56 for no bar. Bin b covers the columns from x(b) up to x(b + 1); bin 4095
// is not drawn.
using ColumnTops = std::array<int, kPlotRight - kPlotLeft + 1>;
ColumnTops ColumnBarTops(const std::int32_t* counts, double histoLow, double histoHigh,
                         const ChartWindow& window, bool logScale);

// Height on the chart of a curve level 0..255: 56 - level x 49 / 256.
inline int CurveHeight(int level) {
    return kPlotBottom - level * 49 / 256;
}

} // namespace tonescale
