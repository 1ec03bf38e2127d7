// The arithmetic of the views' zoom and scrolling: the image view's zoom
// exponent (scale sqrt(2)^e) with its percentages and draw region, the
// rotatable view's power-of-two zoom and its draw and overlay regions, and
// the scroll clamps.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

namespace plotpane {

// sqrt(2) in double precision, computed once.
double Sqrt2();

// An exponent whose whole part (truncated toward zero) passes 10 in
// magnitude becomes +10 or -10; 10.5 and -10.5 stay.
double ClampZoomExponent(double e);
// sqrt(2)^e x 100 truncated: 24 and 49 at -4 and -2.
long ZoomPercent(double e);
// n x (sqrt(2)^e + 0.0000005) truncated.
long ScaleByExponent(long n, double e);
// The exponent of a percentage: ln(p x 0.01) / ln sqrt(2).
double ExponentOfPercent(long percent);
// The exponent fitting width x height into the area, or nothing (false)
// when the fit is 0.
bool AutoZoomExponent(long width, long height, long areaWidth, long areaHeight, double* e);

// A pixel's calibrated size as the scale tools divide by it: a resolution
// of 0 (uncalibrated) counts as 1.
double UsableResolution(double resolution);

struct DrawRegion {
    RECT source{};
    RECT dest{};
    long rangeX = 0;
    long rangeY = 0;
    long posX = 0;
    long posY = 0;
};

// The image view's region: `area` is the client rectangle less the
// display form's margin (origin 0, 0); the scroll positions are clamped to
// the new ranges.
DrawRegion ImageDrawRegion(const RECT& area, long imageWidth, long imageHeight, double e,
                           bool centre, long posX, long posY);

// The rotatable view's zoom exponent: -8..8.
long ClampPowerZoom(long z);
// The rotatable view's region at scale 2^z, always centred.
DrawRegion PowerDrawRegion(long clientWidth, long clientHeight, long imageWidth, long imageHeight,
                           long z, long posX, long posY);
// The part of `source` covered by the turned square of `side` at (tx, ty)
// (image pixels), and the same part in the square's own pixels.
void OverlayRegion(const RECT& source, long side, long tx, long ty, RECT* dest, RECT* from);

// A scroll position above the range becomes the range, then a negative one
// 0.
long ClampScroll(long position, long range);
// Moves `source` along one axis so that its near edge is at `position`.
void ScrollSource(RECT& source, long position, bool horizontal);

} // namespace plotpane
