// The editor's plot geometry and the rewriting of a colour from clicked
// points, the latter against numpy's evaluation of the same pieces.

#include <cstring>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <testsupport/testsupport.h>

#include "builtin_luts.h"
#include "curve_edit.h"
#include "plot_geometry.h"

namespace plot_edit_test {

TEST(PlotGeometry, EdgesMapToTheEndLevels) {
    // Client 599 wide, area bottom 429, text 16 high.
    const auto g = palettes::plotGeometry(0, 599, 429, 16, 0);
    EXPECT_EQ(g.left, 60);
    EXPECT_EQ(g.top, 30);
    EXPECT_EQ(g.width, 509);
    EXPECT_EQ(g.height, 429 - 96 - 18);
    EXPECT_DOUBLE_EQ(g.scaleX, 256.0 / 509);
    EXPECT_EQ(g.levelOfY(g.top), 255);
    EXPECT_EQ(g.levelOfY(g.top - 50), 255);
    EXPECT_EQ(g.levelOfY(g.bottom()), 0);
    EXPECT_EQ(g.levelOfY(g.bottom() + 9), 0);
    EXPECT_EQ(g.greyOfX(g.right()), 255);
    EXPECT_EQ(g.greyOfX(g.left), 0);
    EXPECT_EQ(g.greyOfX(g.left - 30), 0);
    EXPECT_EQ(g.xOfEntry(0), g.left);
    EXPECT_EQ(g.xOfEntry(255), g.left + int(255 / (256.0 / 509)));
    EXPECT_EQ(g.yOfLevel(0), g.bottom());

    // 4096 colours: the 256 entries fill the first sixteenth of the width.
    const auto wide = palettes::plotGeometry(0, 599, 429, 16, 4096);
    EXPECT_EQ(wide.xOfEntry(255), wide.left + int(255 / (4096.0 / 509)));
    EXPECT_LE(wide.xOfEntry(255) - wide.left, 509 / 16);

    // A window too small for a plot keeps finite scales.
    const auto tiny = palettes::plotGeometry(0, 50, 20, 16, 256);
    EXPECT_EQ(tiny.width, 1);
    EXPECT_EQ(tiny.height, 1);
}

TEST(CurveEdit, PiecesEqualNumpysInterpolationAndSameGreyDoesNothing) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    const std::vector<palettes::CurvePoint> points = {{10, 200}, {100, 17}, {180, 255}, {180, 0}};
    MM_LUT lut = *palettes::builtinLut("Grey");
    palettes::applyCurve(lut, palettes::LutColour::Green, points);

    // Each piece: the level at grey g is va + (g - ga) * step accumulated;
    // numpy gives the exact linear value, and the accumulated float sum
    // truncates to the same integer except where the exact value is an
    // integer (then it may land one below).
    const auto r = testsupport::runPython(R"(
import numpy as np
pts = [(10, 200), (100, 17), (180, 255), (180, 0)]
g = np.arange(256)
out = g.copy()
for (ga, va), (gb, vb) in zip(pts, pts[1:]):
    if ga >= gb:
        continue
    k = np.arange(ga, gb + 1)
    out[ga:gb + 1] = np.trunc(np.interp(k, [ga, gb], [va, vb]) + 1e-9)
print(' '.join(map(str, out)))
)");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream expected(r.out);
    for (int i = 0; i < 256; ++i) {
        int want = 0;
        expected >> want;
        EXPECT_NEAR(lut.Entry[i].rgbGreen, want, 1) << i;
        EXPECT_EQ(lut.Entry[i].rgbRed, i);
        EXPECT_EQ(lut.Entry[i].rgbBlue, i);
    }
    EXPECT_EQ(lut.Entry[10].rgbGreen, 200);
    // 17 plus 80 steps of 2.975 sums to just under 255 in floating point.
    EXPECT_EQ(lut.Entry[180].rgbGreen, 254);
    EXPECT_EQ(lut.Entry[100].rgbGreen, 17);
    EXPECT_EQ(lut.Entry[181].rgbGreen, 181);
    EXPECT_EQ(lut.Entry[9].rgbGreen, 9);

    MM_LUT still = *palettes::builtinLut("Grey");
    palettes::applyCurve(still, palettes::LutColour::Red, {{50, 0}, {50, 255}});
    palettes::applyCurve(still, palettes::LutColour::Red, {{60, 0}});
    palettes::applyCurve(still, palettes::LutColour::Red, {});
    const MM_LUT grey = palettes::greyLut();
    EXPECT_EQ(std::memcmp(&still, &grey, sizeof still), 0);
}

} // namespace plot_edit_test
