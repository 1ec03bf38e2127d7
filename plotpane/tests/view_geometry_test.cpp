// The views' zoom, draw-region and scroll arithmetic, and the palettes
// against a Python model of their tables.
#include <gtest/gtest.h>

#include <string>

#include "palettes.h"
#include "testsupport/testsupport.h"
#include "view_geometry.h"

namespace view_geometry_test {

using plotpane::DrawRegion;

// Compares two rectangles edge by edge, giving a plain bool that EXPECT_TRUE can take, so a
// failure shows that the rectangles differ but not their values.
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The exponent counts steps of sqrt(2), and the percentage is cut down to a whole number: exponent
// 1 gives 141.4, so 141, and -1 gives 70.7, so 70. Two steps double the scale.
TEST(ZoomExponent, PercentagesAndClamps) {
    const long percents[] = {3,   4,   6,   8,   12,  17,  24,   35,   49,   70,  100,
                             141, 200, 282, 400, 565, 800, 1131, 1600, 2262, 3200};
    // The table starts at exponent -10, hence the shift by 10: percents[0] is 3, percents[10] is
    // 100 and percents[20] is 3200.
    for (int e = -10; e <= 10; ++e)
        EXPECT_EQ(plotpane::ZoomPercent(e), percents[e + 10]) << e;
    EXPECT_EQ(plotpane::ClampZoomExponent(12), 10);
    EXPECT_EQ(plotpane::ClampZoomExponent(-12), -10);
    // 10.5 comes back unchanged although 12 drops to 10, so the clamp is not a plain minimum with
    // 10; a host can see 3805 %.
    EXPECT_EQ(plotpane::ClampZoomExponent(10.5), 10.5);
    EXPECT_EQ(plotpane::ZoomPercent(10.5), 3805);
    EXPECT_NEAR(plotpane::ExponentOfPercent(200), 2.0, 1e-12);
    double e = 0;
    // The tighter side decides: 400 / 100 is 4 and 300 / 50 is 6, so the scale is 4, which is four
    // steps of sqrt(2). A zero image size yields false instead of a division.
    EXPECT_TRUE(plotpane::AutoZoomExponent(100, 50, 400, 300, &e));
    EXPECT_NEAR(e, 4.0, 1e-12); // 400 %
    EXPECT_FALSE(plotpane::AutoZoomExponent(0, 50, 400, 300, &e));
}

TEST(ZoomExponent, AnUncalibratedResolutionCountsAsOne) {
    EXPECT_EQ(plotpane::UsableResolution(0.0), 1.0);
    EXPECT_EQ(plotpane::UsableResolution(0.25), 0.25);
}

// Expected values follow from a 400 x 300 client area. A small centred image gets half the spare
// room as margin, (400 - 100) / 2 = 150. A large one shows client size divided by scale, and the
// rest is scroll range: at exponent 2, 400 / 2 = 200 pixels show and 1000 - 200 = 800 remain.
TEST(DrawRegions, ImageViewTable) {
    struct Case {
        long w, h;
        double e;
        bool centre;
        RECT source, dest;
        long rangeX, rangeY;
    } const cases[] = {
        {100, 80, 0, true, {0, 0, 100, 80}, {150, 110, 250, 190}, 0, 0},
        {100, 80, 0, false, {0, 0, 100, 80}, {0, 0, 100, 80}, 0, 0},
        {1000, 800, 0, true, {0, 0, 400, 300}, {0, 0, 400, 300}, 600, 500},
        {1000, 800, 2, true, {0, 0, 200, 150}, {0, 0, 400, 300}, 800, 650},
        {100, 80, 1, true, {0, 0, 100, 80}, {129, 93, 270, 206}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " e " + std::to_string(c.e));
        const DrawRegion d =
            plotpane::ImageDrawRegion(RECT{0, 0, 400, 300}, c.w, c.h, c.e, c.centre, 0, 0);
        EXPECT_TRUE(Same(d.source, c.source));
        EXPECT_TRUE(Same(d.dest, c.dest));
        EXPECT_EQ(d.rangeX, c.rangeX);
        EXPECT_EQ(d.rangeY, c.rangeY);
    }
    // A zoom-out that shrinks the range lowers the position to it.
    DrawRegion d = plotpane::ImageDrawRegion(RECT{0, 0, 400, 300}, 1000, 800, 0, true, 590, 20);
    // The range is 600 at exponent 0, so 590 is kept and becomes the first source column.
    EXPECT_EQ(d.posX, 590);
    EXPECT_EQ(d.source.left, 590);
    d = plotpane::ImageDrawRegion(RECT{0, 0, 400, 300}, 1000, 800, -1, true, 590, 20);
    // At exponent -1 about 565 columns fit, leaving a range near 434, so the old 590 must come
    // down to it or the source would run past the image.
    EXPECT_EQ(d.posX, d.rangeX);
    EXPECT_EQ(plotpane::ClampScroll(-5, 600), 0);
    EXPECT_EQ(plotpane::ClampScroll(10000, 600), 600);
}

// Here one zoom step doubles the scale, unlike the sqrt(2) steps above: exponent 1 draws 100 x 80
// as 200 x 160, centred at (100, 70). At -1 the client shows 800 x 600, so position 9999 is held
// at 200 on both axes.
TEST(DrawRegions, RotatableViewTable) {
    EXPECT_EQ(plotpane::ClampPowerZoom(9), 8);
    EXPECT_EQ(plotpane::ClampPowerZoom(-20), -8);
    DrawRegion d = plotpane::PowerDrawRegion(400, 300, 100, 80, 1, 0, 0);
    EXPECT_TRUE(Same(d.dest, RECT{100, 70, 300, 230}));
    EXPECT_TRUE(Same(d.source, RECT{0, 0, 100, 80}));
    d = plotpane::PowerDrawRegion(400, 300, 1000, 800, -1, 9999, 9999);
    EXPECT_TRUE(Same(d.source, RECT{200, 200, 1000, 800}));
    RECT dest{}, from{};
    plotpane::OverlayRegion(RECT{0, 0, 100, 80}, 50, 70, -10, &dest, &from);
    // An overlay of size 50 at (70, -10) is clipped to the 100 x 80 target. The 10 rows above the
    // top are skipped in the source, and only 30 columns fit before the right edge.
    EXPECT_TRUE(Same(dest, RECT{70, 0, 100, 40}));
    EXPECT_TRUE(Same(from, RECT{0, 10, 30, 50}));
}

TEST(Palettes, EveryKindEqualsThePythonModel) {
    // The model prints each entry as blue, green, red and a zero byte, the member order of
    // RGBQUAD. For kind 7, index 64 is (255, 128, 0) and prints as 0080ff00.
    const std::string model = R"(
import sys
def entry(k, i):
    if k == 1: return (255 - i,) * 3
    if k == 2: return (255, 0, 0) if i == 0 else (0, 255, 0) if i == 255 else (i, i, i)
    if k == 3: return (i, 0, 0)
    if k == 4: return (0, i, 0)
    if k == 5: return (0, 0, i)
    if k == 6:
        div = lambda a, b: int(a / b)
        segs = [(24, lambda i: (div((25 - i) * 64, 25) + 191, 0, 255)),
                (50, lambda i: (div((51 - i) * 191, 26), 0, 255)),
                (75, lambda i: (0, div((i - 51) * 191, 25), 255)),
                (101, lambda i: (0, div((i - 76) * 64, 26) + 191, 255)),
                (126, lambda i: (0, 255, div((127 - i) * 64, 25) + 191)),
                (152, lambda i: (0, 255, div((153 - i) * 191, 26))),
                (177, lambda i: (div((i - 153) * 191, 26), 255, 0)),
                (203, lambda i: (div((i - 178) * 64, 26) + 191, 255, 0)),
                (228, lambda i: (255, div((229 - i) * 64, 25) + 191, 0)),
                (255, lambda i: (255, div((255 - i) * 191, 26), 0))]
        for last, f in segs:
            if i <= last: return tuple(v & 0xFF for v in f(i))
    if k == 7:
        if i < 64: return (4 * i, 2 * i, 0)
        if i < 128: return (255, 2 * i, 0)
        return (255, 255, 2 * i - 256)
    return (i, i, i)
k = int(sys.argv[1])
print("".join("%02x%02x%02x00" % (b, g, r) for r, g, b in (entry(k, i) for i in range(256))))
)";
    // Kinds 0, 9 and -1 match no branch of the model and reach its last line, so unknown kinds
    // must give the plain grey ramp.
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 9, -1}) {
        RGBQUAD p[256];
        plotpane::FillPalette(kind, p);
        std::string hex;
        char buf[9];
        for (const RGBQUAD& q : p) {
            std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", q.rgbBlue, q.rgbGreen, q.rgbRed,
                          q.rgbReserved);
            hex += buf;
        }
        const auto r = testsupport::runPython(model, {std::to_string(kind)});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Python's print ends its output with a newline, which the hex built here lacks.
        EXPECT_EQ(hex + "\n", r.out) << kind;
    }
}

} // namespace view_geometry_test
