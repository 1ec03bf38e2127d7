/*
 * Computes the layout of the three panes from a volume's size, zooms and steps, and maps between
 * trackbar positions, sub-sampled indices, pane pixels and volume positions. SizeOrthoGeometry has
 * to fill the structure first; UpdatePaneGeometry then derives the section from the trackbars, and
 * the scroll, hit-test and drag functions read the result without changing it. Nothing is kept
 * outside the structure passed in.
 */
#include "ortho/ortho_geometry.h"

#include <algorithm>
#include <cstdio>

namespace volrender {
namespace {

// A trackbar position as a sub-sampled index: pos / 255 x size, rounded.
int TrackbarIndex(int position, int size) {
    constexpr long double kOver255 = 1.0L / 255;
    // Position 255 gives `size` itself, one past the last index, which ReadSectionBox lowers
    // afterwards; 128 of 255 over 100 samples gives 50.
    return int(position * kOver255 * size + 0.5);
}

int Round(double v) {
    return int(v + 0.5);
}

} // namespace

int StepForZoom(float zoom) {
    if (zoom >= 1.0f)
        return 1;
    return zoom >= 0.5f ? 2 : 4;
}

void SizeOrthoGeometry(OrthoGeometry& g, int width, int height, int depth, double aspect) {
    // Step 0 marks a geometry that was never loaded. Later loads keep the zooms and steps in use,
    // and the divisions below need a step other than 0.
    if (g.xyStep == 0) {
        g.xyZoom = g.zZoom = 1.0f;
        g.xyStep = g.zStep = 1;
    }
    g.width = width;
    g.height = height;
    g.depth = depth;
    g.aspect = aspect;
    g.sW = std::max(1, width / g.xyStep);
    g.sH = std::max(1, height / g.xyStep);
    g.sD = std::max(1, depth / g.zStep);
    g.paneX = Round(width * double(g.xyZoom));
    g.paneY = Round(height * double(g.xyZoom));
    g.paneZ = Round(depth * aspect);
    g.x0 = g.y0 = g.z0 = 0;
    g.x1 = g.sW - 1;
    g.y1 = g.sH - 1;
    g.z1 = g.sD - 1;
    g.secW = g.sW;
    g.secH = g.sH;
    g.secD = g.sD;
}

void ReadSectionBox(OrthoGeometry& g, const SectionTrackbars& t) {
    g.x0 = TrackbarIndex(t[0], g.sW);
    g.x1 = TrackbarIndex(t[1], g.sW);
    g.y0 = TrackbarIndex(t[2], g.sH);
    g.y1 = TrackbarIndex(t[3], g.sH);
    g.z0 = TrackbarIndex(t[4], g.sD);
    g.z1 = TrackbarIndex(t[5], g.sD);
    // At step 1 a sample covers `xyZoom` pixels. At a larger step the sub-sampling already did the
    // shrinking, so index and pixel agree: 512 wide at zoom 1/2 and step 2 has 256 samples on 256
    // pixels.
    if (g.xyStep == 1) {
        g.xlo = Round(g.x0 * double(g.xyZoom));
        g.xhi = Round(g.x1 * double(g.xyZoom));
        g.ylo = Round(g.y0 * double(g.xyZoom));
        g.yhi = Round(g.y1 * double(g.xyZoom));
    } else {
        g.xlo = g.x0;
        g.xhi = g.x1;
        g.ylo = g.y0;
        g.yhi = g.y1;
    }
    // Depth follows the same rule, but the aspect always applies because sub-sampling does not
    // change the spacing ratio.
    const double depthScale = g.zStep == 1 ? double(g.zZoom) * g.aspect : g.aspect;
    g.zlo = Round(g.z0 * depthScale);
    g.zhi = Round(g.z1 * depthScale);
    // Runs after the pixel bounds are computed, not before. With 100 samples at zoom 2, x1 is 100
    // and xhi 200, lowered to 99 and 199; lowering x1 first would give xhi 198 and lose the last
    // pixel column.
    const auto below = [](int& bound, int size) {
        if (bound >= size)
            bound = size - 1;
    };
    for (int* b : {&g.x0, &g.x1})
        below(*b, g.sW);
    for (int* b : {&g.y0, &g.y1})
        below(*b, g.sH);
    for (int* b : {&g.z0, &g.z1})
        below(*b, g.sD);
    for (int* b : {&g.xlo, &g.xhi})
        below(*b, g.paneX);
    for (int* b : {&g.ylo, &g.yhi})
        below(*b, g.paneY);
    for (int* b : {&g.zlo, &g.zhi})
        below(*b, g.paneZ);
}

void UpdatePaneGeometry(OrthoGeometry& g, const SectionTrackbars& trackbars) {
    ReadSectionBox(g, trackbars);
    g.paneZ = Round(g.depth * double(g.zZoom) * g.aspect);
    // Both bounds belong to the section, hence the + 1: equal bounds still give an extent of 1.
    g.secW = g.x1 - g.x0 + 1;
    g.secH = g.y1 - g.y0 + 1;
    g.secD = g.z1 - g.z0 + 1;
    g.dstW = g.xhi - g.xlo + 1;
    g.dstH = g.yhi - g.ylo + 1;
    g.dstD = g.zhi - g.zlo + 1;
}

ScrollExtents ComputeScrollExtents(const OrthoGeometry& g) {
    // One margin on each outer side, and one more between panes for each extra pane shown. Panes
    // of 256 and 100 pixels with margin 4 need 256 + 8 + 104 = 368.
    ScrollExtents e{g.paneX + 2 * g.margin, g.paneY + 2 * g.margin};
    if (g.zyPane)
        e.width += g.paneZ + g.margin;
    if (g.xzPane)
        e.height += g.paneZ + g.margin;
    return e;
}

int HitTestPane(const OrthoGeometry& g, int px, int py) {
    px -= g.orgX;
    py -= g.orgY;
    // Computed from the current zoom instead of taken from paneZ, so it does not depend on a paint
    // having updated that field.
    const int dz = Round(g.depth * g.aspect * double(g.zZoom));
    int pane = 0;
    if (px >= 0 && px < g.paneX && py >= 0 && py < g.paneY)
        pane = 1;
    const int zx = px - g.paneX - g.margin;
    if (g.zyPane && zx >= 0 && zx < dz && py >= 0 && py < g.paneY)
        pane = 2;
    const int zy = py - g.paneY - g.margin;
    if (g.xzPane && px >= 0 && px < g.paneX && zy >= 0 && zy < dz)
        pane = 3;
    return pane;
}

// Inverts the drawing: subtracts the pane's origin and divides by its scale, which gives
// full-volume indices, not sub-sampled ones. At zoom 2 with orgX 4, px 104 gives x 50. Each pane
// sets its two axes and keeps the cursor's third; any other pane number returns the cursor as it
// was. A drag outside the pane can give values out of range.
OrthoPoint DragTarget(const OrthoGeometry& g, int pane, int px, int py, OrthoPoint cursor) {
    const double zoom = g.xyZoom;
    const double depthScale = g.aspect * double(g.zZoom);
    const int x = int((px - g.orgX) / zoom + 0.5);
    const int y = int((py - g.orgY) / zoom + 0.5);
    switch (pane) {
    case 1:
        return {x, y, cursor.z};
    case 2:
        return {cursor.x, y, int((px - g.orgX - g.paneX - g.margin) / depthScale + 0.5)};
    case 3:
        return {x, cursor.y, int((py - g.orgY - g.paneY - g.margin) / depthScale + 0.5)};
    default:
        return cursor;
    }
}

std::string ReadoutText(double x, double y, double t, bool time) {
    char text[160];
    if (time) {
        // Fractions of a millisecond are dropped, and hours do not wrap: 3723004 reads
        // 1:02:03:004.
        const int ms = int(t);
        std::snprintf(text, sizeof text, "(%0.2f, %0.2f, %d:%02d:%02d:%03d)", x, y, ms / 3600000,
                      (ms / 60000) % 60, (ms / 1000) % 60, ms % 1000);
    } else {
        std::snprintf(text, sizeof text, "(%0.2f, %0.2f, %0.2f)", x, y, t);
    }
    return text;
}

} // namespace volrender
