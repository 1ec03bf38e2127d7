#include "curve_edit.h"

#include <algorithm>
#include <cmath>

namespace palettes {

std::uint8_t& colourOf(RGBQUAD& entry, LutColour colour) {
    switch (colour) {
    case LutColour::Red:
        return entry.rgbRed;
    case LutColour::Green:
        return entry.rgbGreen;
    case LutColour::Blue:
        break;
    }
    return entry.rgbBlue;
}

void applyCurve(MM_LUT& lut, LutColour colour, const std::vector<CurvePoint>& points) {
    for (std::size_t i = 1; i < points.size(); ++i) {
        const CurvePoint a = points[i - 1];
        const CurvePoint b = points[i];
        // Points go left to right; a piece that does not (a counting loop
        // from a to b) changes nothing, as does one of a single grey level.
        if (a.grey >= b.grey)
            continue;
        const double step = double(b.level - a.level) / double(b.grey - a.grey);
        double v = a.level;
        for (int g = std::max(a.grey, 0); g <= std::min(b.grey, 255); ++g) {
            colourOf(lut.Entry[g], colour) = std::uint8_t(std::clamp(int(std::trunc(v)), 0, 255));
            v += step;
        }
    }
}

} // namespace palettes
