/*
 * Checks the region calls mostly pixel by pixel: shapes are created through the handle API, read
 * back with PtInRegion as rows of characters and compared with an answer reached another way. That
 * answer comes from a Python model run as a separate process, from tables written by hand, from
 * the ellipse equation or from applying the combine rule to the source masks. The remaining checks
 * cover boxes, result codes, refused input and a handle used after its deletion.
 */
#include "platform/region.h"

#include "testsupport/testsupport.h"

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace region_test {

// Rows of '#' and '.' for the pixels of the window.
std::vector<std::string> Mask(HRGN region, int x0, int y0, int x1, int y1) {
    std::vector<std::string> rows;
    for (int y = y0; y < y1; ++y) {
        std::string row;
        for (int x = x0; x < x1; ++x)
            row += PtInRegion(region, x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// Passes the mode, the window and each point as one "x,y" argument, and expects one output line
// per row. A failing script is only recorded here; the caller's size comparison stops the test
// before it indexes missing rows.
std::vector<std::string> Model(int mode, const std::vector<POINT>& pts, int x0, int y0, int x1,
                               int y1) {
    std::vector<std::string> argv = {
        testsupport::python(), TARVINE_SOURCE_DIR "/platform/region/tests/oracle/winding_model.py",
        std::to_string(mode),  std::to_string(x0),
        std::to_string(y0),    std::to_string(x1),
        std::to_string(y1)};
    for (const POINT& p : pts)
        argv.push_back(std::to_string(p.x) + "," + std::to_string(p.y));
    auto r = testsupport::run(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> rows;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        rows.push_back(line);
    return rows;
}

// Makes 2 * points vertices that alternate between the two radii, pi / points apart. Star(40, 40,
// 35, 14, 5, 0.3) starts at (40 + 35 cos 0.3, 40 + 35 sin 0.3), rounded to (73, 50).
std::vector<POINT> Star(int cx, int cy, int outer, int inner, int points, double turn) {
    std::vector<POINT> pts;
    for (int i = 0; i < 2 * points; ++i) {
        const double a = turn + i * M_PI / points;
        const int r = i % 2 == 0 ? outer : inner;
        pts.push_back(
            {LONG(std::lround(cx + r * std::cos(a))), LONG(std::lround(cy + r * std::sin(a)))});
    }
    return pts;
}

// Stars (convex, concave and self-crossing), rectangles and random
// polygons in both fill modes, against the winding-number model at every
// pixel centre that does not lie on an edge.
TEST(PolygonRegion, EqualsTheWindingModel) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    // The last outline runs round an inner square in the same direction as the outer one, so at
    // (30, 30) the winding is 2: WINDING fills it and ALTERNATE leaves a hole.
    std::vector<std::vector<POINT>> shapes = {
        Star(40, 40, 35, 14, 5, 0.3),
        Star(30, 35, 28, 20, 7, 1.0),
        {{5, 5}, {60, 8}, {20, 50}, {50, 60}, {8, 30}, {70, 20}}, // self-crossing
        {{3, 4}, {50, 4}, {50, 30}, {3, 30}},                     // rectangle
        {{-5, 10}, {30, -3}, {30, 40}, {-5, 40}},
        {{10, 10},
         {60, 10},
         {60, 60},
         {10, 60},
         {20, 20},
         {50, 20},
         {50, 50},
         {20, 50},
         {20, 20},
         {10, 10}},
    };
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> coord(-10, 80);
    for (int k = 0; k < 4; ++k) {
        std::vector<POINT> p;
        for (int i = 0; i < 7; ++i)
            p.push_back({coord(gen), coord(gen)});
        shapes.push_back(p);
    }
    for (size_t s = 0; s < shapes.size(); ++s) {
        for (int mode : {ALTERNATE, WINDING}) {
            SCOPED_TRACE("shape " + std::to_string(s) + " mode " + std::to_string(mode));
            const auto& pts = shapes[s];
            HRGN r = CreatePolygonRgn(pts.data(), int(pts.size()), mode);
            ASSERT_NE(r, 0u);
            auto ours = Mask(r, -12, -12, 84, 84);
            auto model = Model(mode, pts, -12, -12, 84, 84);
            ASSERT_EQ(model.size(), ours.size());
            int compared = 0;
            for (size_t y = 0; y < ours.size(); ++y)
                for (size_t x = 0; x < ours[y].size(); ++x) {
                    if (model[y][x] == '?')
                        continue;
                    ++compared;
                    ASSERT_EQ(ours[y][x], model[y][x])
                        << "pixel " << int(x) - 12 << "," << int(y) - 12;
                }
            // The window has 96 * 96 = 9216 pixels, so at most 215 may be skipped; a model that
            // answered '?' everywhere would otherwise pass.
            EXPECT_GT(compared, 9000);
            platform::DeleteRegion(r);
        }
    }
}

// Centres on 45-degree edges: inside on a left edge, outside on a right
// one; top rows in, bottom rows out.
TEST(PolygonRegion, HandTablesOnDiagonalEdges) {
    // The slanted edge x + y = 4 runs through the centre of pixel (3, 0), at 3.5, 0.5. Here it is
    // the right edge and leaves that pixel out; in the second triangle it is the left edge and
    // takes it in.
    const POINT right[] = {{0, 0}, {4, 0}, {0, 4}};
    const POINT left[] = {{4, 0}, {4, 4}, {0, 4}};
    struct Case {
        const POINT* pts;
        std::vector<std::string> rows;
    } cases[] = {
        {right, {"###.", "##..", "#...", "...."}},
        {left, {"...#", "..##", ".###", "####"}},
    };
    for (const Case& c : cases) {
        HRGN r = CreatePolygonRgn(c.pts, 3, ALTERNATE);
        EXPECT_EQ(Mask(r, 0, 0, 4, 4), c.rows);
        platform::DeleteRegion(r);
    }
    // A diamond: every centre on its four edges follows the same rule.
    const POINT diamond[] = {{4, 0}, {8, 4}, {4, 8}, {0, 4}};
    // Row 0's centre line crosses the edges at 3.5 and 4.5: column 3 has its centre on the left
    // edge and is in, column 4 on the right edge and is out.
    HRGN d = CreatePolygonRgn(diamond, 4, WINDING);
    EXPECT_EQ(Mask(d, 0, 0, 8, 8),
              (std::vector<std::string>{"...#....", "..###...", ".#####..", "#######.", "#######.",
                                        ".#####..", "..###...", "...#...."}));
    platform::DeleteRegion(d);
}

TEST(RectRegion, HoldsTopLeftUpToBottomRightExclusive) {
    HRGN r = CreateRectRgn(2, 3, 6, 5);
    RECT box{};
    EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
    EXPECT_EQ((std::vector<LONG>{box.left, box.top, box.right, box.bottom}),
              (std::vector<LONG>{2, 3, 6, 5}));
    const POINT corners[] = {{2, 3}, {6, 3}, {6, 5}, {2, 5}};
    HRGN p = CreatePolygonRgn(corners, 4, ALTERNATE);
    EXPECT_EQ(Mask(r, 0, 0, 8, 8), Mask(p, 0, 0, 8, 8));
    EXPECT_TRUE(PtInRegion(r, 5, 4));
    EXPECT_FALSE(PtInRegion(r, 6, 4));
    EXPECT_FALSE(PtInRegion(r, 5, 5));
    platform::DeleteRegion(p);
    // From here the handle is stale: a query must give RGN_ERROR and a second delete 0.
    EXPECT_EQ(platform::DeleteRegion(r), 1);
    EXPECT_EQ(GetRgnBox(r, &box), RGN_ERROR);
    EXPECT_EQ(platform::DeleteRegion(r), 0);
    // Zero width is not refused: the call gives a handle to an empty region, whose box has right 0
    // and not 4.
    HRGN empty = CreateRectRgn(4, 4, 4, 9);
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    EXPECT_EQ(box.right, 0);
    platform::DeleteRegion(empty);
}

TEST(EllipseRegion, CentresInsideTheEllipse) {
    HRGN e = CreateEllipticRgn(0, 0, 10, 6);
    RECT box{};
    EXPECT_EQ(GetRgnBox(e, &box), COMPLEXREGION);
    for (int y = -1; y < 7; ++y)
        for (int x = -1; x < 11; ++x) {
            // Scales the centre so that the ellipse becomes the unit circle. Pixel (2, 0) gives
            // 0.25 + 0.694 = 0.944 and is in; pixel (1, 0) gives 0.49 + 0.694 = 1.184 and is out.
            const double dx = (x + 0.5 - 5) / 5, dy = (y + 0.5 - 3) / 3;
            EXPECT_EQ(PtInRegion(e, x, y) != 0, dx * dx + dy * dy < 1) << x << "," << y;
        }
    platform::DeleteRegion(e);
}

TEST(PolygonRegion, RefusesWhatItCannotScan) {
    const POINT two[] = {{0, 0}, {5, 5}};
    EXPECT_EQ(CreatePolygonRgn(two, 2, ALTERNATE), 0u);
    EXPECT_EQ(CreatePolygonRgn(nullptr, 3, ALTERNATE), 0u);
    const POINT tri[] = {{0, 0}, {5, 0}, {0, 5}};
    EXPECT_EQ(CreatePolygonRgn(tri, 3, 7), 0u);
    // A valid triangle apart from its height, which is over kMaxRegionExtent; a scan would have to
    // walk two billion rows.
    const POINT huge[] = {{0, 0}, {5, 0}, {0, 2000000000}};
    EXPECT_EQ(CreatePolygonRgn(huge, 3, WINDING), 0u);
    EXPECT_EQ(CreateEllipticRgn(0, 0, 5, 2000000000), 0u);
}

// Every mode of CombineRgn, pixel by pixel against the modes applied to
// the two regions' pixels; the destination may be a source.
TEST(CombineRegion, EveryModeEqualsThePixelRule) {
    const POINT star[] = {{20, 2}, {26, 36}, {2, 14}, {38, 14}, {14, 36}};
    const POINT box[] = {{8, 8}, {32, 8}, {32, 30}, {8, 30}};
    HRGN a = CreatePolygonRgn(star, 5, WINDING);
    HRGN b = CreatePolygonRgn(box, 4, WINDING);
    const auto ma = Mask(a, -2, -2, 42, 42);
    const auto mb = Mask(b, -2, -2, 42, 42);
    for (int mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        // The destination must be an existing region. Its one pixel, (0, 0), lies outside both
        // sources, so old content that survived the call would show in the mask.
        HRGN out = CreateRectRgn(0, 0, 1, 1);
        EXPECT_EQ(CombineRgn(out, a, b, mode), COMPLEXREGION);
        const auto m = Mask(out, -2, -2, 42, 42);
        for (size_t y = 0; y < m.size(); ++y)
            for (size_t x = 0; x < m[y].size(); ++x) {
                const bool inA = ma[y][x] == '#', inB = mb[y][x] == '#';
                const bool want = mode == RGN_AND    ? inA && inB
                                  : mode == RGN_OR   ? inA || inB
                                  : mode == RGN_XOR  ? inA != inB
                                  : mode == RGN_DIFF ? inA && !inB
                                                     : inA;
                ASSERT_EQ(m[y][x] == '#', want) << x << "," << y;
            }
        platform::DeleteRegion(out);
    }
    // In place: a ^= a leaves nothing; a region fetched before keeps its
    // pixels.
    const auto before = platform::RegionOf(a);
    EXPECT_EQ(CombineRgn(a, a, a, RGN_XOR), NULLREGION);
    EXPECT_FALSE(before->empty());
    EXPECT_TRUE(platform::RegionOf(a)->empty());
    EXPECT_EQ(CombineRgn(a, b, 0, RGN_XOR), RGN_ERROR);
    EXPECT_EQ(CombineRgn(0, a, b, RGN_OR), RGN_ERROR);
    EXPECT_EQ(CombineRgn(a, a, b, 9), RGN_ERROR);
    // RGN_COPY reads the first source only, so the null second source that RGN_XOR refused above
    // is accepted; b is a plain rectangle, hence SIMPLEREGION.
    EXPECT_EQ(CombineRgn(a, b, 0, RGN_COPY), SIMPLEREGION);
    // Touching rectangles join into one span per row.
    HRGN left = CreateRectRgn(0, 0, 5, 3), right = CreateRectRgn(5, 0, 9, 3);
    EXPECT_EQ(CombineRgn(left, left, right, RGN_OR), SIMPLEREGION);
    RECT r{};
    GetRgnBox(left, &r);
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
              (std::vector<LONG>{0, 0, 9, 3}));
    for (HRGN h : {a, b, left, right})
        platform::DeleteRegion(h);
}

} // namespace region_test
