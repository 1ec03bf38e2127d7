// The orthogonal viewer's geometry, pure: the sub-sampled and displayed
// sizes of its three panes (XY, ZY to its right with depth running left to
// right, XZ below with depth running down), the section box read from its
// six 0..255 trackbars, the scroll extents, which pane a point hits, where
// a drag in a pane moves the cursor, and the position read-out's text.
#pragma once

#include <array>
#include <string>

namespace volrender {

struct OrthoGeometry {
    int width = 0, height = 0, depth = 0;               // W, H, D of the volume
    double aspect = 1.0;                                // depth spacing in x pixels
    float xyZoom = 1.0f, zZoom = 1.0f;                  // 4, 2, 1, 1/2 or 1/4
    int xyStep = 0, zStep = 1;                          // XY step 0: never loaded
    int sW = 0, sH = 0, sD = 0;                         // sub-sampled sizes
    int paneX = 0, paneY = 0, paneZ = 0;                // pane sizes in view pixels
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0; // section, sub-sampled
    int secW = 0, secH = 0, secD = 0;
    int xlo = 0, xhi = 0, ylo = 0, yhi = 0, zlo = 0, zhi = 0; // section, pixels
    int dstW = 0, dstH = 0, dstD = 0;
    int margin = 4;
    int orgX = 4, orgY = 4; // where the XY pane's top left is drawn
    bool xzPane = true, zyPane = true;
};

// Positions of the section trackbars 1006, 1021 (x low, high), 1022, 1023
// (y), 1024, 1025 (z).
using SectionTrackbars = std::array<int, 6>;
inline constexpr SectionTrackbars kWholeSection = {0, 255, 0, 255, 0, 255};

// 1 for a zoom of 1 or more, 2 for 1/2, 4 for 1/4.
int StepForZoom(float zoom);

// A (re)load of a volume of W x H x D: every size follows the new volume
// with the current zooms and steps (steps 1 and zooms 1 on the first load),
// each sub-sampled size at least 1, and the section box is the whole volume.
void SizeOrthoGeometry(OrthoGeometry& g, int width, int height, int depth, double aspect);

// The section box's bounds from the trackbars, in sub-sampled indices and
// in pane pixels, each kept below its size.
void ReadSectionBox(OrthoGeometry& g, const SectionTrackbars& trackbars);
// At every paint: the section box, the depth extent with the Z zoom, and
// the section's extents.
void UpdatePaneGeometry(OrthoGeometry& g, const SectionTrackbars& trackbars);

struct ScrollExtents {
    int width = 0, height = 0;
};
ScrollExtents ComputeScrollExtents(const OrthoGeometry& g);

// The pane under view point (px, py): 0 none, 1 XY, 2 ZY, 3 XZ.
int HitTestPane(const OrthoGeometry& g, int px, int py);

struct OrthoPoint {
    int x = 0, y = 0, z = 0;
};
// Where a drag in `pane` at view point (px, py) puts the cursor, unclamped.
OrthoPoint DragTarget(const OrthoGeometry& g, int pane, int px, int py, OrthoPoint cursor);

// "(X, Y, t)" with two decimals, or with the third value as h:mm:ss:mmm of
// t milliseconds when the depth dimension is a time.
std::string ReadoutText(double x, double y, double t, bool time);

} // namespace volrender
