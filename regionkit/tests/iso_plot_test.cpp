#include "plot_test_support.h"

#include "regionkit/regionkit.h"

#include "testsupport/testsupport.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

namespace plottest {

class IsoPlots : public PlotTest {
protected:
    // A grid with its block; zMax as given.
    ROI_ISOPLOT Grid(int nx, int ny, const std::vector<std::uint16_t>& values, double zMax,
                     bool large = false) {
        ROI_ISOPLOT plot{};
        ROI_ISODATA& g = large ? plot.Large : plot.Small;
        g.x = nx;
        g.y = ny;
        g.zMax = zMax;
        g.hData = Block(values);
        return plot;
    }
    std::vector<GdiCall> Draw(ROI_ISOPLOT& plot, int angle, int tilt, bool large = false,
                              double z = 1) {
        ROI_CALIBRATION c = Calibration(z);
        platform::StartGdiRecording();
        EXPECT_EQ(regionkit::IsometricPlot(window_, dc_, plot, c, angle, tilt, large), 1);
        return platform::StopGdiRecording();
    }
    static std::vector<const GdiCall*> Named(const std::vector<GdiCall>& calls, const char* name) {
        std::vector<const GdiCall*> out;
        for (const GdiCall& c : calls)
            if (c.name == name)
                out.push_back(&c);
        return out;
    }
    // The eight corners from the small plot's floor and top outlines: the
    // first five calls after the clearing rectangle are the floor, the last
    // five line calls before the legend the top.
    static std::vector<POINT> Corners(const std::vector<GdiCall>& calls) {
        std::vector<POINT> out(8);
        for (int k = 0; k < 4; ++k)
            out[k] = {calls[1 + k].args[0], calls[1 + k].args[1]};
        const auto top = std::find_if(calls.rbegin(), calls.rend(),
                                      [](const GdiCall& c) { return c.name == "MoveToEx"; });
        const auto first = top.base() - 1;
        for (int k = 0; k < 4; ++k)
            out[4 + k] = {(first + k)->args[0], (first + k)->args[1]};
        return out;
    }
};

// transx and transy against a numpy long double replica, and the box
// corners of whole plots against a replica of the view with pi as
// 3.14159, the scale from the window and the centre.
TEST_F(IsoPlots, ProjectionAgainstNumpy) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    std::ostringstream in;
    std::vector<std::pair<int, int>> got;
    const double values[][9] = {{1.5, -2.25, 3.0, 0.70710678, 0.70710678, 0.5, 0.8660254, 7.3, 7.3},
                                {-12, 7, -5.5, -1, 0, 1.3e-6, 1, 12.9, 12.9},
                                {0.1, 0.2, 0.3, 0.3, 0.9539392, 0.99, 0.141, 1e3, 1e3},
                                {33, -33, 16, 0.2588, -0.9659, 0.0000013, 1, 9.87654, 9.87654}};
    for (const auto& v : values) {
        char line[512];
        std::snprintf(line, sizeof line, "%a %a %a %a %a %a %a %a %a\n", v[0], v[1], v[2], v[3],
                      v[4], v[5], v[6], v[7], v[8]);
        in << line;
        got.emplace_back(regionkit::transx(v[0], v[1], v[3], v[4], v[7]),
                         regionkit::transy(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]));
    }
    const auto r = testsupport::runPython(R"(
import sys, numpy as np
L = np.longdouble
for line in sys.stdin:
    x, z, y, ac, asn, tc, ts, sx, sy = [L(float.fromhex(t)) for t in line.split()]
    px = int(np.trunc((x * ac + z * asn) * sx))
    xx = (z * ac - x * asn) * sx
    py = int(np.trunc(y * sy * ts + xx * tc))
    print(px, py)
)",
                                          {}, in.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream out(r.out);
    for (const auto& [px, py] : got) {
        int ex = 0, ey = 0;
        out >> ex >> ey;
        EXPECT_EQ(px, ex);
        EXPECT_EQ(py, ey);
    }

    struct View {
        int nx, ny, angle, tilt;
    };
    const std::vector<View> views = {{5, 3, 30, 45},  {4, 4, 200, 0},  {6, 2, -30, 90},
                                     {3, 7, 400, 60}, {2, 2, 135, 10}, {8, 5, 300, 75}};
    std::ostringstream viewsIn;
    std::vector<std::vector<POINT>> corners;
    for (const View& v : views) {
        ROI_ISOPLOT plot =
            Grid(v.nx, v.ny, std::vector<std::uint16_t>(std::size_t(v.nx * v.ny), 3), 9);
        corners.push_back(Corners(Draw(plot, v.angle, v.tilt)));
        viewsIn << v.nx << " " << v.ny << " " << v.angle << " " << v.tilt << "\n";
    }
    const auto rv = testsupport::runPython(R"(
import sys, math, numpy as np
L = np.longdouble
W, H = 501, 401
for line in sys.stdin:
    nx, ny, angle, tilt = [int(t) for t in line.split()]
    rads = angle * (1.0 / 180) * 3.14159
    trad = (90 - tilt) * (1.0 / 180) * 3.14159
    asn, ac, ts, tc = math.sin(rads), math.cos(rads), math.sin(trad), math.cos(trad)
    C = max(nx, ny)
    S = min(W, H)
    s = (S - S // 10) / float(np.hypot(np.hypot(float(ny), float(nx)), float(C)))
    cx, cy = int(W * 0.5), int((H - H // 10) * 0.5)
    out = []
    for k in range(8):
        x = [-nx / 2, nx / 2, nx / 2, -nx / 2][k % 4]
        z = [-ny / 2, -ny / 2, ny / 2, ny / 2][k % 4]
        y = C / 2 if k < 4 else -C / 2
        px = int(np.trunc((L(x) * L(ac) + L(z) * L(asn)) * L(s)))
        xx = (L(z) * L(ac) - L(x) * L(asn)) * L(s)
        py = int(np.trunc(L(y) * L(s) * L(ts) + xx * L(tc)))
        out += [px + cx, py + cy]
    print(*out)
)",
                                           {}, viewsIn.str());
    ASSERT_EQ(rv.exitCode, 0) << rv.err;
    std::istringstream vout(rv.out);
    for (std::size_t i = 0; i < views.size(); ++i)
        for (int k = 0; k < 8; ++k) {
            int ex = 0, ey = 0;
            vout >> ex >> ey;
            EXPECT_EQ(corners[i][k].x, ex) << "view " << i << " corner " << k;
            EXPECT_EQ(corners[i][k].y, ey) << "view " << i << " corner " << k;
        }
}

// The front corner from the angle as passed: the three rear edges after
// the floor in the order f + 1, f + 2, f + 3, the front edge after the
// surface.
TEST_F(IsoPlots, FrontCornerTable) {
    const std::vector<std::pair<int, int>> table = {{-30, 3}, {0, 3},   {90, 3},  {91, 0},
                                                    {180, 0}, {181, 1}, {270, 1}, {271, 2},
                                                    {360, 2}, {400, 2}};
    for (const auto& [angle, front] : table) {
        ROI_ISOPLOT plot = Grid(3, 2, {1, 2, 3, 4, 5, 6}, 6);
        const auto calls = Draw(plot, angle, 35);
        const auto corners = Corners(calls);
        auto cornerOf = [&](const GdiCall& c) {
            for (int k = 0; k < 8; ++k)
                if (corners[k].x == c.args[0] && corners[k].y == c.args[1])
                    return k;
            return -1;
        };
        std::vector<int> edges;
        for (std::size_t i = 6; i + 1 < calls.size() && calls[i].name == "MoveToEx"; i += 2) {
            edges.push_back(cornerOf(calls[i]));
            EXPECT_EQ(cornerOf(calls[i + 1]), edges.back() + 4);
        }
        EXPECT_EQ(edges, (std::vector<int>{(front + 1) % 4, (front + 2) % 4, (front + 3) % 4}))
            << "angle " << angle;
        const auto moves = Named(calls, "MoveToEx");
        ASSERT_GE(moves.size(), 2u);
        EXPECT_EQ(cornerOf(*moves[moves.size() - 2]), front) << "angle " << angle;
    }
}

// Cells back to front by the front corner (rows outer, columns inner),
// each in the colour of the mean of its four values; brush and pen made,
// selected, restored and deleted per cell.
TEST_F(IsoPlots, PaintersOrder) {
    const int nx = 4, ny = 3;
    std::vector<std::uint16_t> values;
    for (int i = 0; i < nx * ny; ++i)
        values.push_back(std::uint16_t(10 * i));
    auto cellK = [&](int r0, int c0) {
        const int sum = values[r0 * nx + c0] + values[r0 * nx + c0 + 1] +
                        values[(r0 + 1) * nx + c0] + values[(r0 + 1) * nx + c0 + 1];
        return int(sum / (4 * 255.0) * 255) & 0xFF;
    };
    // Angle of each front corner, and the cells' rows and columns (by their
    // smaller index) in painting order.
    struct Case {
        int angle;
        bool rowsDown, colsDown;
    };
    for (const Case& c : {Case{135, true, true}, Case{225, true, false}, Case{315, false, false},
                          Case{45, false, true}}) {
        std::vector<COLORREF> want;
        for (int i = 0; i < ny - 1; ++i)
            for (int j = 0; j < nx - 1; ++j) {
                const int r0 = c.rowsDown ? ny - 2 - i : i;
                const int c0 = c.colsDown ? nx - 2 - j : j;
                const int k = cellK(r0, c0);
                want.push_back(RGB(k, 92, 255 - k));
            }
        ROI_ISOPLOT plot = Grid(nx, ny, values, 255);
        const auto calls = Draw(plot, c.angle, 40);
        std::vector<COLORREF> pens;
        for (const GdiCall* p : Named(calls, "CreatePen"))
            pens.push_back(p->pen);
        pens.resize(want.size());
        EXPECT_EQ(pens, want) << "angle " << c.angle;
        // Each cell: brush and pen selected, polygons, pen then brush back,
        // pen then brush deleted.
        const auto first = std::find_if(calls.begin(), calls.end(),
                                        [](const GdiCall& g) { return g.name == "CreatePen"; });
        std::vector<std::string> names;
        for (auto it = first + 1; it != calls.end() && it->name != "DeleteObject"; ++it)
            names.push_back(it->name);
        EXPECT_EQ(names.front(), "SelectObject");
        EXPECT_EQ(names.back(), "SelectObject");
    }
}

// P2 above P0 on the screen: two triangles; flat or falling: one
// quadrilateral. Front corner 3: the cell starts at row 0, column 1 and
// P2 is row 1, column 0.
TEST_F(IsoPlots, TriangleRule) {
    auto polygons = [&](std::vector<std::uint16_t> v) {
        ROI_ISOPLOT plot = Grid(2, 2, v, 100);
        const auto calls = Draw(plot, 45, 30);
        std::vector<std::size_t> sizes;
        for (const GdiCall* p : Named(calls, "Polygon"))
            sizes.push_back(p->args.size() / 2);
        sizes.resize(sizes.size() - 17); // the legend's boxes
        return sizes;
    };
    EXPECT_EQ(polygons({0, 0, 100, 0}), (std::vector<std::size_t>{3, 3}));
    EXPECT_EQ(polygons({0, 0, 0, 0}), (std::vector<std::size_t>{4}));
    EXPECT_EQ(polygons({0, 100, 0, 0}), (std::vector<std::size_t>{4}));
}

// All 0 (zMax 1) and all zMax: every cell at one end of the ramp; the
// legend's 17 boxes from index 0 to 255, its top label and its "0".
TEST_F(IsoPlots, CellAndLegendColours) {
    ROI_ISOPLOT zero = Grid(3, 3, std::vector<std::uint16_t>(9, 0), 1);
    auto calls = Draw(zero, 30, 30, false, 0.5);
    auto polys = Named(calls, "Polygon");
    ASSERT_EQ(polys.size(), 4u + 17u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(polys[i]->brush, RGB(0, 196, 255));
        EXPECT_EQ(polys[i]->pen, RGB(0, 92, 255));
    }
    for (int n = 0; n < 17; ++n) {
        const int i = n == 16 ? 255 : 16 * n;
        EXPECT_EQ(polys[4 + n]->brush, RGB(255 - i, 196, i));
        EXPECT_EQ(polys[4 + n]->pen, RGB(255 - i, 92, i));
    }
    // 501 x 401: lx 12, lw 25, t0 20, step 361 / 17.
    EXPECT_EQ(polys[4]->args, (std::vector<int>{12, 20, 37, 20, 37, 39, 12, 39}));
    EXPECT_EQ(polys[5]->args, (std::vector<int>{12, 41, 37, 41, 37, 60, 12, 60}));
    EXPECT_EQ(polys[20]->args, (std::vector<int>{12, 356, 37, 356, 37, 375, 12, 375}));
    auto texts = Named(calls, "TextOutA");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->text, "0.5");
    EXPECT_EQ(texts[0]->args, (std::vector<int>{37, 20}));
    EXPECT_EQ(texts[1]->text, "0");
    EXPECT_EQ(texts[1]->args, (std::vector<int>{37, 355}));

    ROI_ISOPLOT full = Grid(3, 3, std::vector<std::uint16_t>(9, 7), 7);
    calls = Draw(full, 30, 30);
    polys = Named(calls, "Polygon");
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(polys[i]->brush, RGB(255, 196, 0));
    // Flat on the top: every cell corner lies on the top outline's plane;
    // the cell at the box's corner 4 touches it.
    const auto corners = Corners(calls);
    bool touches = false;
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t p = 0; p + 1 < polys[i]->args.size(); p += 2)
            touches |= polys[i]->args[p] == corners[4].x && polys[i]->args[p + 1] == corners[4].y;
    EXPECT_TRUE(touches);
}

// The Large plot: no box, the axis indicator's arms and dots in the order
// and grey of the front corner, the range key's dots and texts.
TEST_F(IsoPlots, IndicatorAndRangeKey) {
    struct Case {
        int angle;
        std::vector<COLORREF> dots;
    };
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255);
    const COLORREF greyA = RGB(125, 128, 128), greyB = RGB(128, 128, 128);
    const std::vector<Case> cases = {{135, {red, green, greyA, blue}},
                                     {225, {green, greyB, red, blue}},
                                     {315, {greyB, green, red, blue}},
                                     {45, {red, greyA, green, blue}}};
    for (const Case& c : cases) {
        ROI_ISOPLOT plot = Grid(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 9, true);
        plot.Large.xMin = 2;
        plot.Large.xMax = 40;
        plot.Large.yMin = 3;
        plot.Large.yMax = 50;
        plot.Large.zMin = 1;
        plot.Large.zMax = 200;
        ROI_CALIBRATION cal = Calibration(2);
        cal.XUnitsPerPixel = 0.5;
        cal.YUnitsPerPixel = 0.25;
        platform::StartGdiRecording();
        ASSERT_EQ(regionkit::IsometricPlot(window_, dc_, plot, cal, c.angle, 30, true), 1);
        const auto calls = platform::StopGdiRecording();
        EXPECT_EQ(calls[1].name, "CreatePen") << "no box before the surface";
        const auto ellipses = Named(calls, "Ellipse");
        ASSERT_EQ(ellipses.size(), 7u);
        std::vector<COLORREF> dots;
        for (std::size_t i = 0; i < 4; ++i)
            dots.push_back(ellipses[i]->brush);
        EXPECT_EQ(dots, c.dots) << "angle " << c.angle;
        const std::size_t grey =
            std::size_t(std::find_if(dots.begin(), dots.end(),
                                     [&](COLORREF d) { return d == greyA || d == greyB; }) -
                        dots.begin());
        EXPECT_EQ(ellipses[grey]->args, (std::vector<int>{446, 35, 456, 45}));
        // Arms from the origin (451, 40) before the legend.
        const auto moves = Named(calls, "MoveToEx");
        ASSERT_EQ(moves.size(), 3u);
        for (const GdiCall* m : moves)
            EXPECT_EQ(m->args, (std::vector<int>{451, 40}));
        for (int row = 0; row < 3; ++row) {
            const int ky = 361 + 12 * row;
            EXPECT_EQ(ellipses[4 + row]->args, (std::vector<int>{50, ky, 60, ky + 10}));
            EXPECT_EQ(ellipses[4 + row]->brush, (std::vector<COLORREF>{red, green, blue})[row]);
        }
        const auto texts = Named(calls, "TextOutA");
        ASSERT_EQ(texts.size(), 5u);
        EXPECT_EQ(texts[0]->text, "400");
        EXPECT_EQ(texts[2]->text, "Time um 1 to 20");
        EXPECT_EQ(texts[3]->text, "Y um 0.75 to 12.5");
        EXPECT_EQ(texts[4]->text, "Grey 2 to 400");
        EXPECT_EQ(texts[4]->args, (std::vector<int>{100, 385}));
    }
}

// Progress: one row of cells per report; a one-row grid goes from 0 to
// 100, a one-column grid still reports its empty rows; refused grids give
// the failure message and draw nothing.
TEST_F(IsoPlots, ProgressAndRefusals) {
    ROI_ISOPLOT row = Grid(5, 1, {1, 2, 3, 4, 5}, 5);
    Draw(row, 10, 10);
    EXPECT_EQ(PercentsOf(Reports()), (std::vector<int>{0, 100}));
    Reports().clear();
    ROI_ISOPLOT column = Grid(1, 4, {1, 2, 3, 4}, 4);
    const auto calls = Draw(column, 10, 10);
    EXPECT_EQ(Named(calls, "Polygon").size(), 17u);
    EXPECT_EQ(PercentsOf(Reports()), (std::vector<int>{0, 0, 33, 66, 100}));
    EXPECT_EQ(Reports()[1], (Report{true, 0, "Creating Isometric Plot of Area"}));

    ROI_CALIBRATION c = Calibration();
    struct Refused {
        int nx, ny;
        double zMax;
        std::size_t values;
    };
    for (const Refused& r :
         {Refused{0, 3, 5, 3}, Refused{3, 0, 5, 3}, Refused{-2, -2, 5, 4}, Refused{2, 2, 0, 4},
          Refused{2, 2, -1, 4}, Refused{2, 2, std::nan(""), 4}, Refused{4, 4, 5, 15}}) {
        for (bool large : {false, true}) {
            ROI_ISOPLOT plot =
                Grid(r.nx, r.ny, std::vector<std::uint16_t>(r.values, 1), r.zMax, large);
            Reports().clear();
            platform::StartGdiRecording();
            EXPECT_EQ(regionkit::IsometricPlot(window_, dc_, plot, c, 30, 30, large), 0);
            EXPECT_TRUE(platform::StopGdiRecording().empty());
            EXPECT_EQ(Reports().back(),
                      (Report{true, 0, "Failed to create Isometric Plot of Area"}));
        }
    }
    // The exports: the Small grid in ROI_Isometric, the Large in
    // ROI_LargeIsometric; no block gives 0.
    ROI_ISOPLOT small = Grid(2, 2, {1, 2, 3, 4}, 4);
    EXPECT_EQ(ROI_Isometric(window_, dc_, &small, &c, 30, 30), 1);
    EXPECT_EQ(ROI_LargeIsometric(window_, dc_, &small, &c, 30, 30), 0);
    EXPECT_EQ(ROI_Isometric(window_, dc_, nullptr, &c, 30, 30), 0);
}

} // namespace plottest
