/*
 * Lays out the plot and converts between table values and window pixels. The scales are colours
 * per pixel, so drawing divides by them and reading a point multiplies. Both directions truncate,
 * so a round trip can come back one lower.
 */
#include "plot_geometry.h"

#include <algorithm>
#include <cmath>

namespace palettes {

namespace {

constexpr int kMargin = 60;
constexpr int kTop = 30;

int limitLevel(double v) {
    return std::clamp(int(std::trunc(v)), 0, 255);
}

} // namespace

int PlotGeometry::xOfEntry(int k) const {
    return left + int(std::trunc(k / scaleX));
}

int PlotGeometry::yOfLevel(int v) const {
    // Window y grows downwards, so level 0 lies on the bottom edge.
    return bottom() - int(std::trunc(v / scaleY));
}

int PlotGeometry::greyOfX(int px) const {
    return limitLevel((px - left) * scaleX);
}

int PlotGeometry::levelOfY(int py) const {
    return limitLevel((bottom() - py) * scaleY);
}

PlotGeometry plotGeometry(int clientLeft, int clientRight, int areaBottom, int textHeight,
                          int numberOfColours) {
    PlotGeometry g;
    g.left = clientLeft + kMargin;
    g.top = kTop;
    // A window too small for a plot still gets one pixel each way, so the
    // scales stay finite.
    g.width = std::max(1, clientRight - 90);
    // With areaBottom 400 and textHeight 15 the height is 400 - 90 - 18 = 292, and bottom() is
    // 322.
    g.height = std::max(1, areaBottom - 6 * textHeight - 18);
    const int n = numberOfColours == 0 ? 256 : numberOfColours;
    g.scaleX = double(n) / g.width;
    g.scaleY = double(n) / g.height;
    return g;
}

} // namespace palettes
