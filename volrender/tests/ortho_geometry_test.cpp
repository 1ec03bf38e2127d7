// The orthogonal viewer's geometry: sizes at each zoom, the section box from
// its trackbars, scroll extents, hit tests, drag targets and the read-out.
#include <gtest/gtest.h>

#include "ortho/ortho_geometry.h"

namespace ortho_geometry_test {

using volrender::OrthoGeometry;

// Checks the pane arithmetic with no window: Loaded builds a geometry at given sizes and zooms,
// and the tests then feed it trackbar values, a scroll origin or a point and compare the integers
// that come out. Loaded sizes the geometry again after setting zooms and steps, because sample
// counts and pane sizes are derived from those fields. UpdatePaneGeometry comes last, as it takes
// the section box from the sizes.
OrthoGeometry Loaded(int w, int h, int d, float xyZoom = 1.0f, float zZoom = 1.0f,
                     double aspect = 1.0) {
    OrthoGeometry g;
    volrender::SizeOrthoGeometry(g, w, h, d, aspect);
    g.xyZoom = xyZoom;
    g.zZoom = zZoom;
    g.xyStep = volrender::StepForZoom(xyZoom);
    g.zStep = volrender::StepForZoom(zZoom);
    volrender::SizeOrthoGeometry(g, w, h, d, aspect);
    volrender::UpdatePaneGeometry(g, volrender::kWholeSection);
    return g;
}

TEST(OrthoGeometry, SizesFollowZoomAndSteps) {
    struct Case {
        int w, h, d;
        float xyZoom, zZoom;
        int sW, sH, sD, paneX, paneY, paneZ;
    };
    // Sample counts divide by the step and drop the remainder, pane sizes multiply by the zoom and
    // round. So 101 at 0.5 gives 101 / 2 = 50 samples but 50.5 + 0.5 = 51 pixels.
    const Case cases[] = {
        {101, 80, 20, 0.5f, 1.0f, 50, 40, 20, 51, 40, 20},
        {100, 80, 20, 2.0f, 4.0f, 100, 80, 20, 200, 160, 80},
        {64, 1, 11, 0.5f, 0.5f, 32, 1, 5, 32, 1, 6}, // a one-row line keeps a row
        {64, 48, 3, 0.25f, 0.25f, 16, 12, 1, 16, 12, 1},
    };
    for (const Case& c : cases) {
        const OrthoGeometry g = Loaded(c.w, c.h, c.d, c.xyZoom, c.zZoom);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.d);
        EXPECT_EQ(g.sW, c.sW);
        EXPECT_EQ(g.sH, c.sH);
        EXPECT_EQ(g.sD, c.sD);
        EXPECT_EQ(g.paneX, c.paneX);
        EXPECT_EQ(g.paneY, c.paneY);
        EXPECT_EQ(g.paneZ, c.paneZ);
        EXPECT_EQ(g.x1, g.sW - 1);
        EXPECT_EQ(g.dstW, g.xhi - g.xlo + 1);
    }
}

TEST(OrthoGeometry, ReloadFollowsTheNewImage) {
    OrthoGeometry g = Loaded(200, 150, 10, 0.5f, 1.0f);
    // Leaves x1 at 204 / 255 x 100 = 80, past the 30 samples of the next image, so sizing has to
    // reset the box.
    volrender::ReadSectionBox(g, {51, 204, 0, 255, 0, 255});
    volrender::SizeOrthoGeometry(g, 60, 40, 5, 1.0);
    EXPECT_EQ(g.sW, 30);
    EXPECT_EQ(g.sH, 20);
    EXPECT_EQ(g.paneX, 30);
    EXPECT_EQ(g.paneY, 20);
    EXPECT_EQ(g.x0, 0);
    EXPECT_EQ(g.x1, 29);
    EXPECT_EQ(g.z1, 4);
}

TEST(OrthoGeometry, SectionBoxFromTrackbars) {
    // 100 x 80 x 20 at zoom 2, depth aspect 2.5.
    OrthoGeometry g = Loaded(100, 80, 20, 2.0f, 1.0f, 2.5);
    volrender::UpdatePaneGeometry(g, {51, 204, 0, 128, 64, 255});
    EXPECT_EQ(g.x0, 20); // 51 / 255 x 100 = 20
    EXPECT_EQ(g.x1, 80);
    EXPECT_EQ(g.y0, 0);
    EXPECT_EQ(g.y1, 40); // 128 / 255 x 80 = 40.16
    EXPECT_EQ(g.z0, 5);  // 64 / 255 x 20 = 5.02
    EXPECT_EQ(g.z1, 19); // 20 kept below sD
    EXPECT_EQ(g.xlo, 40);
    EXPECT_EQ(g.xhi, 160);
    EXPECT_EQ(g.zlo, 13); // 5 x 2.5 + 0.5
    // Taken from the clamped 19 it would be 19 x 2.5 + 0.5 = 48.
    EXPECT_EQ(g.zhi, 49); // from z1 = 20 before its clamp, then below paneZ
    EXPECT_EQ(g.paneZ, 50);
    EXPECT_EQ(g.secW, 61);
    EXPECT_EQ(g.dstD, 37);
}

TEST(OrthoGeometry, ScrollExtentsHitsAndDrags) {
    OrthoGeometry g = Loaded(100, 80, 20, 1.0f, 1.0f, 1.0);
    // Margin 4, pane 100, gap 4, pane 20, margin 4.
    EXPECT_EQ(volrender::ComputeScrollExtents(g).width, 100 + 8 + 24);
    EXPECT_EQ(volrender::ComputeScrollExtents(g).height, 80 + 8 + 24);
    g.zyPane = false;
    EXPECT_EQ(volrender::ComputeScrollExtents(g).width, 108); // paneZ + 4 less
    EXPECT_EQ(volrender::HitTestPane(g, 4 + 100 + 4 + 5, 10), 0);
    g.zyPane = true;
    struct Hit {
        int px, py, pane;
    };
    // Pane edges are inclusive: the first covers columns 4 to 103, the second 108 to 127, the
    // third rows 88 to 107. Gaps and the lower right corner hit nothing.
    for (const Hit& h :
         {Hit{4, 4, 1}, Hit{103, 83, 1}, Hit{104, 10, 0}, Hit{108, 10, 2}, Hit{127, 83, 2},
          Hit{128, 10, 0}, Hit{10, 88, 3}, Hit{10, 108, 0}, Hit{3, 10, 0}, Hit{110, 90, 0}})
        EXPECT_EQ(volrender::HitTestPane(g, h.px, h.py), h.pane) << h.px << "," << h.py;

    g.orgX = 4 - 10; // scrolled right by 10
    g.xyZoom = 2.0f;
    g.aspect = 2.0;
    const volrender::OrthoPoint cursor{7, 8, 9};
    const auto xy = volrender::DragTarget(g, 1, 21, 25, cursor);
    EXPECT_EQ(xy.x, 14); // (21 + 6) / 2 + 0.5
    EXPECT_EQ(xy.y, 11);
    EXPECT_EQ(xy.z, 9);
    // Pane sizes stay at 100 and 80, since the new zoom is not followed by a resize.
    const auto zy = volrender::DragTarget(g, 2, -6 + 100 + 4 + 7, 25, cursor);
    EXPECT_EQ(zy.x, 7);
    EXPECT_EQ(zy.z, 4); // 7 / 2 + 0.5
    const auto xz = volrender::DragTarget(g, 3, 21, 4 + 80 + 4 + 9, cursor);
    EXPECT_EQ(xz.y, 8);
    EXPECT_EQ(xz.z, 5);
}

TEST(OrthoGeometry, ReadoutText) {
    EXPECT_EQ(volrender::ReadoutText(1.5, 2.25, 3723004.9, true), "(1.50, 2.25, 1:02:03:004)");
    // Milliseconds are cut, not rounded, so 59999.6 does not become a full minute.
    EXPECT_EQ(volrender::ReadoutText(0, 0, 59999.6, true), "(0.00, 0.00, 0:00:59:999)");
    EXPECT_EQ(volrender::ReadoutText(-1, 10.126, 3.456, false), "(-1.00, 10.13, 3.46)");
}

} // namespace ortho_geometry_test
