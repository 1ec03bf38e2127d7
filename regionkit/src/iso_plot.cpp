// The isometric surface plots: the grid's cells painted back to front as
// flat-coloured polygons under a chosen angle and tilt, with a colour
// legend, and either a wire box (Small grid) or an axis indicator and a
// key of the calibrated ranges (Large grid).
#include "iso_grid.h"
#include "plot_frame.h"
#include "plots.h"
#include "progress.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace regionkit {
namespace {

// The radians of a whole number of degrees, with the plot's five-decimal pi.
double IsoRadians(double degrees) {
    return degrees * (1.0 / 180) * 3.14159;
}

// Projected coordinates can already sit at the ends of the int range, so the sum is made in 64
// bits and clamped rather than left to overflow.
int ClampedSum(int a, int b) {
    const std::int64_t s = std::int64_t(a) + b;
    return int(std::clamp<std::int64_t>(s, std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max()));
}

// The corner nearest the viewer for an angle as passed.
int FrontCorner(int angle) {
    // The result indexes the floor corners that IsoPainter builds: at 45 degrees corner 3 (-x, +z)
    // projects lowest on the screen. The angle is not wrapped, so a negative one gives 3 and one
    // above 360 gives 2.
    if (angle <= 90)
        return 3;
    if (angle <= 180)
        return 0;
    if (angle <= 270)
        return 1;
    return 2;
}

// A solid brush and pen of one colour pair selected into the context while
// the object lives; restored (pen, then brush) and deleted (pen, then
// brush) at its end.
class IsoFill {
public:
    // A brush or pen that could not be made is not selected, and drawing goes on with the one
    // already in the context.
    IsoFill(HDC dc, COLORREF brush, COLORREF pen) : dc_(dc) {
        brush_ = CreateSolidBrush(brush);
        pen_ = CreatePen(PS_SOLID, 1, pen);
        if (brush_ != 0)
            oldBrush_ = SelectObject(dc_, brush_);
        if (pen_ != 0)
            oldPen_ = SelectObject(dc_, pen_);
    }
    ~IsoFill() {
        // The old objects go back first, since GDI objects must not be deleted while selected into
        // a context.
        if (pen_ != 0)
            SelectObject(dc_, oldPen_);
        if (brush_ != 0)
            SelectObject(dc_, oldBrush_);
        if (pen_ != 0)
            DeleteObject(pen_);
        if (brush_ != 0)
            DeleteObject(brush_);
    }
    // A copy would restore and delete the same brush and pen twice.
    IsoFill(const IsoFill&) = delete;
    IsoFill& operator=(const IsoFill&) = delete;

private:
    HDC dc_;
    HBRUSH brush_ = 0;
    HPEN pen_ = 0;
    HGDIOBJ oldBrush_ = 0, oldPen_ = 0;
};

// An ellipse with a solid brush of its own.
void IsoDot(HDC dc, COLORREF colour, int left, int top, int right, int bottom) {
    // Only the brush is replaced; the outline uses whatever pen the context holds. Without a brush
    // the ellipse is still drawn, with the current one.
    const HBRUSH brush = CreateSolidBrush(colour);
    const HGDIOBJ old = brush != 0 ? SelectObject(dc, brush) : 0;
    Ellipse(dc, left, top, right, bottom);
    if (brush != 0) {
        SelectObject(dc, old);
        DeleteObject(brush);
    }
}

void IsoText(HDC dc, int x, int y, const std::string& s) {
    TextOutA(dc, x, y, s.c_str(), int(s.size()));
}

// The constructor fixes the projection and the eight box corners, and the drawing methods then
// only read them. Nothing is depth tested: what is painted later covers what came before, so the
// order of calls decides what is seen.
class IsoPainter {
public:
    IsoPainter(HWND window, HDC dc, const IsoGridView& grid, double zMax, int angle, int tilt)
        : dc_(dc), grid_(grid), zMax_(zMax) {
        RECT rect{};
        GetWindowRect(window, &rect);
        width_ = rect.right - rect.left + 1;
        height_ = rect.bottom - rect.top + 1;
        const double rads = IsoRadians(angle);
        // The tilt is turned into its complement, so tangsin_ scales heights and tangcos_ scales
        // floor depth. Tilt 0 shows the surface from the side with the floor flattened to a line;
        // tilt 90 looks straight down, with heights gone.
        const double trad = IsoRadians(90 - double(tilt));
        angsin_ = std::sin(rads);
        angcos_ = std::cos(rads);
        tangsin_ = std::sin(trad);
        tangcos_ = std::cos(trad);
        nx_ = grid.nx();
        ny_ = grid.ny();
        // The box is as high as the longer grid side, whatever the range of grey values.
        c_ = double(std::max(nx_, ny_));
        const int s = std::min(width_, height_);
        const double d = std::hypot(std::hypot(double(ny_), double(nx_)), c_);
        // The box's space diagonal is fitted to nine tenths of the shorter window side, so no
        // rotation pushes it past that. A 64 x 32 grid has height 64 and diagonal 96; in a 960
        // pixel window that gives 864 / 96 = 9 pixels per cell.
        scale_ = double(s - s / 10) / d;
        cx_ = TruncToInt(width_ * 0.5);
        // The centre lies above the middle, leaving the bottom tenth for the range key.
        cy_ = TruncToInt((height_ - height_ / 10) * 0.5);
        front_ = FrontCorner(angle);
        const double hx = nx_ / 2.0, hz = ny_ / 2.0, hy = c_ / 2;
        const std::array<std::array<double, 2>, 4> floor = {
            {{-hx, -hz}, {hx, -hz}, {hx, hz}, {-hx, hz}}};
        // Corners 0 to 3 are the floor and 4 to 7 the top in the same order, so k and k + 4 always
        // share a vertical edge. Model y grows downward like screen y, which is why the floor has
        // the positive value.
        for (int k = 0; k < 8; ++k)
            corners_[k] = project(floor[k % 4][0], floor[k % 4][1], k < 4 ? hy : -hy);
    }

    void clear() { Rectangle(dc_, -1, -1, width_ + 2, height_ + 2); }

    // Must run before surface(), which then hides the parts behind it. With front_ 3 the uprights
    // drawn are 0, 1 and 2.
    void floorAndRearEdges() {
        polyline({0, 1, 2, 3, 0});
        for (int n = 1; n <= 3; ++n) {
            const int k = (front_ + n) % 4;
            polyline({k, k + 4});
        }
    }

    // Runs after surface(), because these edges lie in front of it.
    void frontEdgeAndTop() {
        polyline({front_, front_ + 4});
        polyline({4, 5, 6, 7, 4});
    }

    void surface() {
        // Painting starts at the side away from front_ and moves toward it. For front corner 3
        // (-x, +z) columns run from high to low and rows from low to high.
        const bool colsDown = front_ == 0 || front_ == 3;
        const bool rowsDown = front_ == 0 || front_ == 1;
        const int dc = colsDown ? -1 : 1, dr = rowsDown ? -1 : 1;
        const int rowCount = ny_ - 1;
        int finished = 0;
        // A cell reaches one step on in each direction, so both loops stop one short of the edge.
        // A grid with a single row never enters the loop, which also keeps the division by
        // rowCount from meeting zero.
        for (int r = rowsDown ? ny_ - 1 : 0; rowsDown ? r > 0 : r < ny_ - 1; r += dr) {
            for (int c = colsDown ? nx_ - 1 : 0; colsDown ? c > 0 : c < nx_ - 1; c += dc)
                cell(r, c, dr, dc);
            Progress().percent(std::int16_t(std::int64_t(finished) * 100 / rowCount));
            ++finished;
        }
    }

    void legend(double zUnitsPerPixel) {
        const int lx = width_ / 40, lw = width_ / 20, t0 = height_ / 20;
        // Seventeen swatches share nine tenths of the window height; each is about 2 pixels
        // shorter than its step, leaving a gap.
        const double hs = (height_ - height_ / 10) / 17.0;
        IsoText(dc_, lx + lw, t0, Formatted("%.5g", zMax_ * zUnitsPerPixel));
        int t = t0;
        int b = TruncToInt(t0 + hs - 2);
        for (int n = 0; n < 17; ++n) {
            // Steps of 16 reach 240, and the last swatch is set to 255 so the scale ends on the
            // exact colour of height 0. The colours follow the formula in cell() with k = 255 - i,
            // highest value on top.
            const int i = n == 16 ? 255 : 16 * n;
            {
                IsoFill fill(dc_, RGB(255 - i, 196, i), RGB(255 - i, 92, i));
                const POINT box[4] = {{lx, t}, {lx + lw, t}, {lx + lw, b}, {lx, b}};
                Polygon(dc_, box, 4);
            }
            t = TruncToInt(t + hs);
            b = TruncToInt(b + hs);
        }
        // The loop has already stepped past the last swatch, so one step is taken back to label
        // it.
        IsoText(dc_, lx + lw, TruncToInt(t - hs), "0");
    }

    void axisIndicator() {
        const POINT o{width_ - width_ / 10, height_ / 10};
        auto arm = [&](int k) {
            // Each arm is a tenth of the projected box edge from corner 0, so the indicator turns
            // with the surface. The difference is taken in 64 bits because corners may be clamped
            // to the int limits.
            const std::int64_t dx = (std::int64_t(corners_[k].x) - corners_[0].x) / 10;
            const std::int64_t dy = (std::int64_t(corners_[k].y) - corners_[0].y) / 10;
            return POINT{ClampedSum(o.x, int(dx)), ClampedSum(o.y, int(dy))};
        };
        const POINT x = arm(1), z = arm(3), up = arm(4);
        for (const POINT& end : {x, z, up}) {
            MoveToEx(dc_, o.x, o.y, nullptr);
            LineTo(dc_, end.x, end.y);
        }
        enum Dot { Red, Green, Grey };
        // Indexed by front_, far to near, so nearer dots cover farther ones. For front corner 3
        // the z end is nearest and green comes last.
        static constexpr std::array<std::array<Dot, 3>, 4> kOrder = {
            {{Red, Green, Grey}, {Green, Grey, Red}, {Grey, Green, Red}, {Red, Grey, Green}}};
        const COLORREF grey = front_ == 0 || front_ == 3 ? RGB(125, 128, 128) : RGB(128, 128, 128);
        auto dot = [&](const POINT& p, COLORREF colour) {
            IsoDot(dc_, colour, p.x - 5, p.y - 5, p.x + 5, p.y + 5);
        };
        for (Dot d : kOrder[std::size_t(front_)]) {
            if (d == Red)
                dot(x, RGB(255, 0, 0));
            else if (d == Green)
                dot(z, RGB(0, 255, 0));
            else
                dot(o, grey);
        }
        dot(up, RGB(0, 0, 255));
    }

    // The dot colours match the axis arms: red for x, green for the grid's rows (model z), blue
    // for height.
    void rangeKey(const ROI_ISODATA& g, const ROI_CALIBRATION& c) {
        const int left = width_ / 10;
        const std::array<std::pair<COLORREF, std::string>, 3> rows = {{
            {RGB(255, 0, 0), Formatted("%s %s %.5g to %.5g", FieldText(c.XName).c_str(),
                                       FieldText(c.XUnits).c_str(), g.xMin * c.XUnitsPerPixel,
                                       g.xMax * c.XUnitsPerPixel)},
            {RGB(0, 255, 0), Formatted("%s %s %.5g to %.5g", FieldText(c.YName).c_str(),
                                       FieldText(c.YUnits).c_str(), g.yMin * c.YUnitsPerPixel,
                                       g.yMax * c.YUnitsPerPixel)},
            {RGB(0, 0, 255), Formatted("%s %.5g to %.5g", FieldText(c.ZName).c_str(),
                                       g.zMin * c.ZUnitsPerPixel, g.zMax * c.ZUnitsPerPixel)},
        }};
        int ky = height_ - height_ / 10;
        for (const auto& [colour, text] : rows) {
            IsoDot(dc_, colour, left, ky, left + 10, ky + 10);
            IsoText(dc_, width_ / 5, ky, text);
            ky += 12;
        }
    }

private:
    POINT project(double x, double z, double y) const {
        return POINT{
            ClampedSum(transx(x, z, angcos_, angsin_, scale_), cx_),
            ClampedSum(transy(x, z, y, angcos_, angsin_, tangcos_, tangsin_, scale_, scale_), cy_)};
    }

    // The model y of a grey value: 0 on the floor, zMax on the top.
    double level(std::uint16_t v) const { return c_ / 2 - v * (c_ / zMax_); }

    void polyline(std::initializer_list<int> corners) {
        auto it = corners.begin();
        MoveToEx(dc_, corners_[*it].x, corners_[*it].y, nullptr);
        for (++it; it != corners.end(); ++it)
            LineTo(dc_, corners_[*it].x, corners_[*it].y);
    }

    void cell(int r, int c, int dr, int dc) {
        // The four values go round the cell, matching the points below, so the polygon's outline
        // does not cross itself on a flat cell.
        const std::uint16_t g0 = grid_.value(r, c), g1 = grid_.value(r, c + dc),
                            g2 = grid_.value(r + dr, c + dc), g3 = grid_.value(r + dr, c);
        const double px = c - nx_ / 2.0, pz = r - ny_ / 2.0;
        const POINT p[4] = {project(px, pz, level(g0)), project(px + dc, pz, level(g1)),
                            project(px + dc, pz + dr, level(g2)), project(px, pz + dr, level(g3))};
        const int sum = int(g0) + g1 + g2 + g3;
        // The mean of the corners as a share of zMax: with zMax 1000 and a sum of 2000, 2000 /
        // 4000 * 255 = 127.5, cut to 127. The mask keeps the result within one byte.
        const int k = TruncToInt(sum / (4 * zMax_) * 255) & 0xFF;
        IsoFill fill(dc_, RGB(k, 196, 255 - k), RGB(k, 92, 255 - k));
        // p[2] is the corner toward the viewer and normally lies lower on the screen than p[0].
        // When it lies higher the quad may fold over itself, so it is painted as two triangles
        // along that diagonal.
        if (p[2].y < p[0].y) {
            const POINT first[3] = {p[0], p[1], p[2]};
            const POINT second[3] = {p[0], p[2], p[3]};
            Polygon(dc_, first, 3);
            Polygon(dc_, second, 3);
        } else {
            Polygon(dc_, p, 4);
        }
    }

    HDC dc_;
    // Held by reference, so the view must outlive the painter.
    const IsoGridView& grid_;
    double zMax_;
    int width_ = 0, height_ = 0;
    double angsin_ = 0, angcos_ = 1, tangsin_ = 0, tangcos_ = 1;
    int nx_ = 0, ny_ = 0;
    double c_ = 0;
    double scale_ = 0;
    int cx_ = 0, cy_ = 0;
    int front_ = 3;
    std::array<POINT, 8> corners_{};
};

} // namespace

int IsometricPlot(HWND hWnd, HDC hDC, const ROI_ISOPLOT& plot, const ROI_CALIBRATION& calibration,
                  int angle, int tilt, bool large) {
    Progress().percent(0);
    Progress().message("Creating Isometric Plot of Area");
    const ROI_ISODATA& g = large ? plot.Large : plot.Small;
    // Grids the extraction never makes (no rows, no columns, no positive
    // largest value) are refused like a grid without block: nothing is
    // read or drawn.
    std::optional<IsoGridView> grid;
    if (g.zMax > 0)
        grid.emplace(g);
    // The optional is tested first; it stays empty when zMax is not positive, and the view must
    // not be read then.
    if (!grid || !*grid) {
        Progress().message("Failed to create Isometric Plot of Area");
        return 0;
    }
    IsoPainter painter(hWnd, hDC, *grid, g.zMax, angle, tilt);
    painter.clear();
    if (!large)
        painter.floorAndRearEdges();
    // The wire box is split around this call: rear edges before, front edge and top after.
    painter.surface();
    if (large)
        painter.axisIndicator();
    else
        painter.frontEdgeAndTop();
    painter.legend(calibration.ZUnitsPerPixel);
    if (large)
        painter.rangeKey(g, calibration);
    Progress().percent(100);
    return 1;
}

} // namespace regionkit
