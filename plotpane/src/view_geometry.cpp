/*
 * Turns zoom exponents into scales and works out which part of an image appears where. Both kinds
 * of view go through the Region template, which fits each axis on its own, takes the scroll range
 * from the image pixels left over and then places source and destination; they differ only in the
 * scaling and centring functions passed in. Nothing is kept between calls: scroll positions go in
 * and come back limited to the new ranges.
 */
#include "view_geometry.h"

#include <algorithm>
#include <cmath>

namespace plotpane {

namespace {

const double g_sqrt2 = std::sqrt(2.0);

long Width(const RECT& r) {
    return r.right - r.left;
}
long Height(const RECT& r) {
    return r.bottom - r.top;
}

void MoveTo(RECT& r, long x, long y) {
    const long w = Width(r), h = Height(r);
    r.left = LONG(x);
    r.top = LONG(y);
    r.right = LONG(x + w);
    r.bottom = LONG(y + h);
}

void Offset(RECT& r, long dx, long dy) {
    r.left += LONG(dx);
    r.right += LONG(dx);
    r.top += LONG(dy);
    r.bottom += LONG(dy);
}

// The draw region of an image in `area`: `scaled` gives an image side on
// the screen, `unscaled` a screen side in image pixels, `start` where a
// narrower image starts.
template <class Scaled, class Unscaled, class Start>
DrawRegion Region(const RECT& area, long imageWidth, long imageHeight, long posX, long posY,
                  Scaled scaled, Unscaled unscaled, Start start) {
    DrawRegion d;
    d.dest = d.source = area;
    // The area must start at 0, 0, as its right and bottom serve as extents. With 100 screen
    // pixels at scale 2, an image side of 40 shows as 80 and, centred, starts at 10; a side of 200
    // fills the area, shows 50 image pixels and leaves a range of 150.
    const auto axis = [&](long extent, long image, LONG& sourceEnd, LONG& destEnd) {
        const long shown = scaled(image);
        if (extent > shown) {
            sourceEnd = LONG(image);
            destEnd = LONG(shown);
            return start(extent - shown);
        }
        sourceEnd = LONG(unscaled(extent));
        return 0L;
    };
    const long dx = axis(area.right, imageWidth, d.source.right, d.dest.right);
    const long dy = axis(area.bottom, imageHeight, d.source.bottom, d.dest.bottom);
    // Read while the source still starts at 0, so its right and bottom equal its size; this has to
    // come before MoveTo shifts it.
    d.rangeX = imageWidth - d.source.right;
    d.rangeY = imageHeight - d.source.bottom;
    d.posX = std::min(posX, d.rangeX);
    d.posY = std::min(posY, d.rangeY);
    Offset(d.dest, dx, dy);
    MoveTo(d.source, d.posX, d.posY);
    return d;
}

} // namespace

double Sqrt2() {
    return g_sqrt2;
}

double ClampZoomExponent(double e) {
    const double whole = std::trunc(e);
    if (whole > 10)
        return 10;
    if (whole < -10)
        return -10;
    return e;
}

long ZoomPercent(double e) {
    return long(std::pow(g_sqrt2, e) * 100);
}

// The small addend keeps truncation from losing a pixel when the power lands just below a round
// scale: at exponent -2 it comes out slightly under 0.5, yet 100 still scales to 50, where
// ZoomPercent gives 49.
long ScaleByExponent(long n, double e) {
    return long(double(n) * (std::pow(g_sqrt2, e) + 0.0000005));
}

double ExponentOfPercent(long percent) {
    return std::log(double(percent) * 0.01) / std::log(g_sqrt2);
}

bool AutoZoomExponent(long width, long height, long areaWidth, long areaHeight, double* e) {
    if (width <= 0 || height <= 0)
        return false;
    const double sx = double(areaWidth) / double(width), sy = double(areaHeight) / double(height);
    // The smaller ratio lets both sides fit: 400 x 100 in an area of 200 x 200 gives 0.5 and 2, so
    // 0.5 is taken and the exponent is about -2.
    const double s = sx < sy ? sx : sy;
    // Zero has no logarithm; the caller's exponent is left untouched.
    if (s == 0)
        return false;
    *e = std::log(s) / std::log(g_sqrt2);
    return true;
}

DrawRegion ImageDrawRegion(const RECT& area, long imageWidth, long imageHeight, double e,
                           bool centre, long posX, long posY) {
    return Region(
        area, imageWidth, imageHeight, posX, posY, [e](long n) { return ScaleByExponent(n, e); },
        [e](long n) { return ScaleByExponent(n, -e); },
        [centre](long free) { return centre ? free >> 1 : 0; });
}

long ClampPowerZoom(long z) {
    return std::clamp(z, -8L, 8L);
}

DrawRegion PowerDrawRegion(long clientWidth, long clientHeight, long imageWidth, long imageHeight,
                           long z, long posX, long posY) {
    const double s = std::ldexp(1.0, int(z));
    return Region(
        RECT{0, 0, LONG(clientWidth), LONG(clientHeight)}, imageWidth, imageHeight, posX, posY,
        [s](long n) { return long(s * double(n)); }, [s](long n) { return long(double(n) / s); },
        [](long free) { return free / 2; });
}

// A square of side 50 at tx -10 over a source from 0 to 100 covers 0 to 40, which is 10 to 50 in
// its own pixels.
void OverlayRegion(const RECT& source, long side, long tx, long ty, RECT* dest, RECT* from) {
    RECT r{LONG(tx), LONG(ty), LONG(tx + side), LONG(ty + side)};
    r.left = std::max(r.left, source.left);
    r.top = std::max(r.top, source.top);
    r.right = std::min(r.right, source.right);
    r.bottom = std::min(r.bottom, source.bottom);
    // Without an overlap the edges cross, so the rectangle is collapsed to an empty one instead of
    // a negative width.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    *dest = r;
    *from = r;
    Offset(*from, -tx, -ty);
}

long ClampScroll(long position, long range) {
    if (position > range)
        position = range;
    // Tested last, so that a negative range also ends at 0.
    if (position < 0)
        position = 0;
    return position;
}

void ScrollSource(RECT& source, long position, bool horizontal) {
    if (horizontal)
        MoveTo(source, position, source.top);
    else
        MoveTo(source, source.left, position);
}

double UsableResolution(double resolution) {
    return resolution == 0.0 ? 1.0 : resolution;
}

} // namespace plotpane
