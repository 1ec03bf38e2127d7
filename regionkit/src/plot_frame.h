// The frame shared by the profile and trace plots: window measures and
// margins, the mapping of data into the plot area, curves, axes, the tick
// rule, the labels and the progress pattern, in a small and a large
// variant.
#pragma once

#include "trace_records.h"

#include "platform/gdi.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace regionkit {

enum class PlotVariant { Small, Large };

// One curve: `count` points drawn with a pen of `colour` made for it, or
// with the context's pen when there is no colour.
struct PlotCurve {
    const TracePoint* points = nullptr;
    std::uint32_t count = 0;
    std::optional<COLORREF> colour;
};

// One record's curves and limits.
struct PlotRecordCurves {
    std::vector<PlotCurve> curves;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};

struct PlotLook {
    PlotVariant variant = PlotVariant::Small;
    const char* message = "";
    // Profiles place their positions from 0, traces from the working xMin.
    bool fromZero = false;
    // Length of the y ticks.
    int yTick = 5;
    // Large plots: the grey-name label's format and the x caption.
    const char* zNameFormat = "%s ";
    std::string xCaption;
};

// The common sequence of the six plots after their records were checked:
// clear, curves (with progress), axes, ticks, labels.
void DrawCurvePlot(HWND window, HDC dc, const PlotLook& look, const PlotRecordCurves& first,
                   const PlotRecordCurves* second, double zUnitsPerPixel, const std::string& zName);

// The tick values that fall within lo .. hi (widening a flat range by 1 on
// both sides, as the plots keep it).
std::vector<double> TickValues(double& lo, double& hi);

// A zero-terminated field of a record, never read beyond its array.
template <std::size_t N> std::string FieldText(const char (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n] != '\0')
        ++n;
    return std::string(field, n);
}

// printf into a string.
std::string Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace regionkit
