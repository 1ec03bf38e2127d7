// The overlay objects' geometry: handle drags and whole moves with their
// clamps, hit flags, the ellipse outline (against a Python model of the
// same arithmetic), the colour cycle and the descriptions.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "overlay_shape.h"
#include "testsupport/testsupport.h"

namespace {

using plotpane::ShapeHitFlags;
using plotpane::TranslateShape;

// RECT has no equality of its own. In an unnamed namespace this operator is not found from inside
// gtest's templates, so the box check below uses EXPECT_TRUE(a == b) and not EXPECT_EQ.
bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct MoveCase {
    const char* what;
    std::uint8_t type;
    std::uint8_t flags;
    std::vector<POINT> points;
    // Start minus end of the drag, so it is subtracted from the coordinates: {-10, 0} moves an
    // edge 10 to the right and {0, 30} moves one 30 up.
    POINT delta;
    int mode;
    // False means the move was refused. True does not promise a change: a fixed object that still
    // has handles answers true to a whole move and stays put.
    bool done;
    std::vector<POINT> after;
};

// The last coordinate is 99. A dragged edge stops there, or 2 short of the opposite edge: the
// right edge at 97 pulled left by 90 would reach 7 but stops at 10 + 2 = 12. A whole move is
// shortened instead, so the shape keeps its size: from left 12 a move of 30 becomes 12, and the
// right edge goes from 40 to 28.
TEST(OverlayShape, TranslationsKeepTheirClampsInA100PixelImage) {
    const std::vector<MoveCase> cases = {
        {"right edge at 97 dragged right by 10 stops at 99",
         otRectangle,
         0,
         {{10, 20}, {97, 60}},
         {-10, 0},
         4,
         true,
         {{10, 20}, {99, 60}}},
        {"right edge dragged left past the left keeps 2 apart",
         otRectangle,
         0,
         {{10, 20}, {97, 60}},
         {90, 0},
         4,
         true,
         {{10, 20}, {12, 60}}},
        {"left edge dragged right past the right keeps 2 apart",
         otEllipse,
         0,
         {{10, 20}, {40, 60}},
         {-50, 0},
         8,
         true,
         {{38, 20}, {40, 60}}},
        {"top edge dragged above the image stops at 0",
         otText,
         0,
         {{10, 20}, {40, 60}},
         {0, 30},
         2,
         true,
         {{10, 0}, {40, 60}}},
        {"bottom edge dragged below the image stops at 99",
         otStamp,
         0,
         {{10, 20}, {40, 60}},
         {0, -100},
         6,
         true,
         {{10, 20}, {40, 99}}},
        {"top-left corner moves both sides",
         otRectangle,
         0,
         {{10, 20}, {40, 60}},
         {-5, -5},
         1,
         true,
         {{15, 25}, {40, 60}}},
        {"bottom-left corner",
         otScaleBar,
         0,
         {{10, 20}, {40, 60}},
         {3, -4},
         7,
         true,
         {{7, 20}, {40, 64}}},
        {"whole move by 30 from left 12 moves by 12",
         otRectangle,
         0,
         {{12, 20}, {40, 60}},
         {30, 0},
         0,
         true,
         {{0, 20}, {28, 60}}},
        {"free move goes by 30 and leaves the image",
         otRectangle,
         maFreeMove,
         {{12, 20}, {40, 60}},
         {30, 0},
         0,
         true,
         {{-18, 20}, {10, 60}}},
        {"whole move down stops at the bottom",
         otPolygon,
         0,
         {{12, 20}, {40, 60}, {20, 90}},
         {0, -50},
         0,
         true,
         {{12, 29}, {40, 69}, {20, 99}}},
        {"fixed object ignores a whole move",
         otRectangle,
         maFixedPosition,
         {{12, 20}, {40, 60}},
         {5, 5},
         0,
         true,
         {{12, 20}, {40, 60}}},
        {"fixed object without handles refuses",
         otRectangle,
         maFixedPosition | maNoHandles,
         {{12, 20}, {40, 60}},
         {5, 5},
         0,
         false,
         {{12, 20}, {40, 60}}},
        {"no handles refuses a handle drag",
         otRectangle,
         maNoHandles,
         {{12, 20}, {40, 60}},
         {5, 5},
         4,
         false,
         {{12, 20}, {40, 60}}},
        {"no handles still allows a whole move",
         otRectangle,
         maNoHandles,
         {{12, 20}, {40, 60}},
         {5, 5},
         0,
         true,
         {{7, 15}, {35, 55}}},
        {"line mode 8 moves the first point, clamped at 0",
         otLine,
         0,
         {{5, 5}, {50, 50}},
         {10, 2},
         8,
         true,
         {{0, 3}, {50, 50}}},
        {"line mode 4 moves the second point, clamped at 99",
         otScaleLine,
         0,
         {{5, 5}, {90, 90}},
         {-20, -3},
         4,
         true,
         {{5, 5}, {99, 93}}},
        {"line modes other than 4 and 8 move nothing",
         otLine,
         0,
         {{5, 5}, {50, 50}},
         {1, 1},
         2,
         true,
         {{5, 5}, {50, 50}}},
        {"a polygon's handles move nothing",
         otPolygon,
         0,
         {{5, 5}, {50, 50}, {5, 50}},
         {1, 1},
         3,
         true,
         {{5, 5}, {50, 50}, {5, 50}}},
        {"a point moves with its box, clamped by the box",
         otPoint,
         0,
         {{10, 20}},
         {30, 0},
         0,
         true,
         {{5, 20}}},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<POINT> points = c.points;
        // The 5 matters for a single point, whose box reaches 5 to each side. The point (10, 20)
        // has its box's left at 5, so a move of 30 is cut to 5.
        RECT box = plotpane::PointsBox(points, 5);
        const bool done =
            TranslateShape({c.type, c.flags, points, box, 5, 100, 100}, c.delta, c.mode);
        EXPECT_EQ(done, c.done);
        ASSERT_EQ(points.size(), c.after.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].x, c.after[i].x) << "point " << i;
            EXPECT_EQ(points[i].y, c.after[i].y) << "point " << i;
        }
        // The box has to follow the points, since hit tests take it as a separate argument and an
        // old one would give hits in the old place.
        if (c.type != otPoint) {
            EXPECT_TRUE(box == plotpane::PointsBox(c.after, 5));
        }
    }
}

struct HitCase {
    const char* what;
    std::uint8_t type;
    std::uint8_t flags;
    std::vector<POINT> points;
    POINT at;
    int flagsHit;
};

// Nearness is strict and taken per axis: with r 5 and the left edge at 10, x 6 hits and x 5 does
// not. The point (10, 20) is hit from (14, 24), although the straight distance is above 5. On
// boxes an edge hit replaces the body bit, while on lines an end hit adds to it.
TEST(OverlayShape, HitFlagsUseStrictNearnessAndTheWidenedBox) {
    const std::vector<POINT> rect = {{10, 10}, {50, 40}};
    const std::vector<HitCase> cases = {
        {"a rectangle's top-left corner: two edges, no body", otRectangle, 0, rect, {10, 10}, 0x03},
        {"bottom-right corner", otEllipse, 0, rect, {50, 40}, 0x0C},
        {"inside, away from the edges", otRectangle, 0, rect, {30, 25}, 0x80},
        {"exactly r beside the left edge, outside", otRectangle, 0, rect, {5, 25}, 0},
        {"exactly r beside the left edge, inside", otRectangle, 0, rect, {15, 25}, 0x80},
        {"one pixel nearer than r", otRectangle, 0, rect, {6, 25}, 0x01},
        {"beyond the widened box", otRectangle, 0, rect, {4, 25}, 0},
        {"no handles: the corner gives nothing", otRectangle, maNoHandles, rect, {10, 10}, 0},
        {"no handles: the body still hits", otText, maNoHandles, rect, {30, 25}, 0x80},
        {"a point within r", otPoint, 0, {{10, 20}}, {14, 24}, 0x80},
        {"a point exactly r away", otPoint, 0, {{10, 20}}, {15, 20}, 0},
        {"a line's first end", otLine, 0, rect, {12, 12}, 0x81},
        {"a line's second end", otScaleLine, 0, rect, {50, 40}, 0x84},
        {"a line's ends without handles", otLine, maNoHandles, rect, {50, 40}, 0x80},
        {"a polyline near its box edge", otPolyLine, 0, rect, {11, 25}, 0x80},
        {"a polygon near its box edge", otPolygon, 0, rect, {11, 25}, 0x80},
        {"a polygon on its box edge", otPolygon, 0, rect, {10, 25}, 0},
        {"a polyline on its box edge without handles", otPolyLine, maNoHandles, rect, {10, 25}, 0},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            ShapeHitFlags(c.type, c.flags, c.points, plotpane::PointsBox(c.points, 5), 5, c.at),
            c.flagsHit);
    }
}

// The outline runs down the left side and back up the right, so 5 rows give 10 points and row 2
// stands at index 2 and index 7. There the centre is 4.5 and the half width 5: -0.5 truncates to 0
// and 9.5 to 9.
TEST(OverlayShape, EllipseOutlineFollowsTheRowFormula) {
    const std::vector<POINT> e = plotpane::EllipsePolygon(RECT{0, 0, 9, 4});
    ASSERT_EQ(e.size(), 10u);
    EXPECT_EQ(e[2].x, 0);
    EXPECT_EQ(e[2].y, 2);
    EXPECT_EQ(e[7].x, 9);
    EXPECT_EQ(e[7].y, 2);

    // The points are printed in the order of the C++ outline. math.trunc rounds towards zero like
    // a C++ cast; floor would differ for negative coordinates.
    static const char* const kModel = R"(
import math, sys
l, t, r, b = (int(v) for v in sys.argv[1:5])
cx, cy = (l + r) * 0.5, (t + b) * 0.5
rows = b - t + 1
a, bb = (r - l + 1) * 0.5, rows * 0.5
left, right = [], []
for y in range(t, b + 1):
    v = max(0.0, (a * a * bb * bb - a * a * (y - cy) ** 2) / (bb * bb))
    h = math.sqrt(v)
    left.append((math.trunc(cx - h), y))
    right.append((math.trunc(cx + h), y))
print(" ".join("%d,%d" % p for p in left + right[::-1]))
)";
    // These include a box across the origin and a single pixel. For the pixel (5, 5) the half
    // width is 0.5, which gives the two points (4, 5) and (5, 5).
    const std::vector<RECT> boxes = {{0, 0, 9, 4}, {3, 7, 40, 60},       {-20, -5, 13, 2},
                                     {5, 5, 5, 5}, {100, 200, 357, 201}, {0, 0, 1, 30}};
    for (const RECT& box : boxes) {
        std::ostringstream ours;
        const std::vector<POINT> poly = plotpane::EllipsePolygon(box);
        for (std::size_t i = 0; i < poly.size(); ++i)
            ours << (i ? " " : "") << poly[i].x << "," << poly[i].y;
        const auto r =
            testsupport::runPython(kModel, {std::to_string(box.left), std::to_string(box.top),
                                            std::to_string(box.right), std::to_string(box.bottom)});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ours.str() + "\n", r.out);
    }
}

// Six colours repeat by remainder: 7 takes the colour of 1 and 12 that of 0. A C++ remainder keeps
// its sign, so -1 matches no entry and gives white, while -6 leaves 0.
TEST(OverlayShape, CycleColoursAndTheColourDrawnWith) {
    const std::vector<std::pair<int, COLORREF>> cycle = {
        {0, 0x8080FF}, {1, 0x80FF80}, {2, 0xFF8080},  {3, 0xFFFF80},  {4, 0x40FFFF},
        {5, 0xFF80FF}, {7, 0x80FF80}, {12, 0x8080FF}, {-1, 0xFFFFFF}, {-6, 0x8080FF}};
    for (const auto& [n, colour] : cycle)
        EXPECT_EQ(plotpane::CycleColour(n), colour) << n;

    // Cycling needs both the colour 0xFFFFFF and the class name _Cycle in exactly that case. A
    // numeric label then goes before the last argument: 7 gives entry 1, although 12 would give
    // entry 0.
    const std::string cls = "_Cycle", other = "_cycle", seven = "7", word = "seven";
    EXPECT_EQ(plotpane::ShownColour(0xFFFFFF, &cls, &seven, 12), 0x80FF80u);
    EXPECT_EQ(plotpane::ShownColour(0xFFFFFF, &cls, &word, 12), 0x8080FFu);
    EXPECT_EQ(plotpane::ShownColour(0xFFFFFF, &cls, nullptr, 3), 0xFFFF80u);
    EXPECT_EQ(plotpane::ShownColour(0xFFFFFF, &other, &seven, 12), 0xFFFFFFu);
    EXPECT_EQ(plotpane::ShownColour(0xFFFFFE, &cls, &seven, 12), 0xFFFFFEu);
    EXPECT_EQ(plotpane::ShownColour(0xFFFFFF, nullptr, &seven, 12), 0xFFFFFFu);
}

// A null class or label reads as empty, which leaves the space in front of the type. A point
// reports its own position, (7,9), and not the box around it.
TEST(OverlayShape, DescriptionsNameTheTypeBoxColourAndLabel) {
    const std::string cls = "Nucleus", label = "3";
    const std::vector<POINT> two = {{1, 2}, {30, 40}};
    const RECT box{1, 2, 30, 40};
    EXPECT_EQ(plotpane::DescribeShape(otRectangle, &cls, &label, two, box, 255),
              "Nucleus Rectangle (1,2 : 30,40) Colour(255) Label(3)");
    EXPECT_EQ(plotpane::DescribeShape(otPolyLine, nullptr, nullptr, two, box, 0),
              " Polyline (1,2 : 30,40) Colour(0) Label()");
    EXPECT_EQ(plotpane::DescribeShape(otPoint, &cls, &label, {{7, 9}}, RECT{2, 4, 12, 14}, 1),
              "Nucleus Point (7,9) Colour(1) Label(3)");
    for (std::uint8_t t : {otLine, otEllipse, otPolygon})
        EXPECT_NE(plotpane::DescribeShape(t, &cls, &label, two, box, 1), "No Overlay Present");
    for (std::uint8_t t : {otText, otScaleBar, otScaleLine, otStamp})
        EXPECT_EQ(plotpane::DescribeShape(t, &cls, &label, two, box, 1), "No Overlay Present");
}

} // namespace
