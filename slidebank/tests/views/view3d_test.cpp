// The oblique view of the 3-D chart: a straight view is a plain front view,
// and the chart's default view tips the box so that tops and the back stand
// higher, turns it, and draws the far side smaller.
#include "core/charts/view3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace slidebank;

TEST(ObliqueProjection, StraightViewIsTheFrontFace) {
    const View3d straight{0, 0, 0, 100, 55};
    const ObliqueProjection p(straight, 400, 300);
    const ScreenPoint a = p.Project(0, 0, 0), b = p.Project(1, 1, 0), c = p.Project(0.5, 0.5, 1);
    EXPECT_NEAR(a.x, 0, 1e-9);
    EXPECT_NEAR(a.y, 300, 1e-9);
    EXPECT_NEAR(b.x, 400, 1e-9);
    EXPECT_NEAR(b.y, 0, 1e-9);
    // The back lies straight behind the front.
    EXPECT_NEAR(c.x, 200, 1e-9);
    EXPECT_NEAR(c.y, 150, 1e-9);
    EXPECT_GT(c.depth, a.depth);
}

TEST(ObliqueProjection, DefaultViewLooksDownOnATurnedBoxWithPerspective) {
    const ObliqueProjection p(View3d{}, 400, 300);
    const ScreenPoint frontBottom = p.Project(0.5, 0, 0), backBottom = p.Project(0.5, 0, 1);
    // Elevation 339: the floor's back edge stands above its front edge.
    EXPECT_LT(backBottom.y, frontBottom.y);
    EXPECT_GT(backBottom.depth, frontBottom.depth);
    // Rotation 350: the back is shifted sideways against the front.
    EXPECT_GT(std::abs(backBottom.x - frontBottom.x), 1);
    // Perspective: an edge at the back is shorter than the same edge in front.
    const double front = p.Project(1, 0, 0).x - p.Project(0, 0, 0).x;
    const double back = p.Project(1, 0, 1).x - p.Project(0, 0, 1).x;
    EXPECT_LT(back, front);
    // Zoom 74 %: the box stays inside its target.
    for (double u : {0.0, 1.0})
        for (double v : {0.0, 1.0})
            for (double w : {0.0, 1.0}) {
                const ScreenPoint s = p.Project(u, v, w);
                EXPECT_GE(s.x, 0);
                EXPECT_LE(s.x, 400);
                EXPECT_GE(s.y, 0);
                EXPECT_LE(s.y, 300);
            }
}

TEST(ObliqueProjection, AnyTurnAndTipAtFullZoomStaysInsideItsTarget) {
    for (int rotation : {0, 30, 45, 90, 135, 200, 270, 350})
        for (int elevation : {0, 20, 45, 90, 300, 339}) {
            const ObliqueProjection p(View3d{elevation, rotation, 11, 100, 55}, 400, 300);
            double left = 400, right = 0, top = 300, bottom = 0;
            for (double u : {0.0, 1.0})
                for (double v : {0.0, 1.0})
                    for (double w : {0.0, 1.0}) {
                        const ScreenPoint s = p.Project(u, v, w);
                        left = std::min(left, s.x);
                        right = std::max(right, s.x);
                        top = std::min(top, s.y);
                        bottom = std::max(bottom, s.y);
                    }
            SCOPED_TRACE(std::to_string(rotation) + " / " + std::to_string(elevation));
            EXPECT_GE(left, -1e-9);
            EXPECT_LE(right, 400 + 1e-9);
            EXPECT_GE(top, -1e-9);
            EXPECT_LE(bottom, 300 + 1e-9);
            // It reaches the target's edge on one side at least.
            EXPECT_LT(std::min({left, 400 - right, top, 300 - bottom}), 1e-6);
        }
}
