/*
 * Computes how overlay objects move, resize, react to the pointer and turn into outlines, colours
 * and text, without drawing anything. An edit enters through TranslateShape, which picks a helper
 * by mode, flags and type; the helper limits the delta to the image before it changes points and
 * box. Coordinates are inclusive, so the last column is width - 1. The box must match the points
 * on entry, because the clamps of whole moves and side drags read the box while side drags write
 * the points.
 */
#include "overlay_shape.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace plotpane {

bool IsRectangleLike(std::uint8_t type) {
    return type == otRectangle || type == otEllipse || type == otText || type == otScaleBar ||
           type == otStamp;
}

bool IsLineLike(std::uint8_t type) {
    return type == otLine || type == otScaleLine;
}

// The vector must not be empty, since its first element seeds the box. With range 5 a lone point
// at (20, 30) gives (15, 25, 25, 35), an area that can be hit.
RECT PointsBox(const std::vector<POINT>& points, int range) {
    if (points.size() == 1) {
        const POINT p = points.front();
        return RECT{p.x - range, p.y - range, p.x + range, p.y + range};
    }
    RECT box{points.front().x, points.front().y, points.front().x, points.front().y};
    for (const POINT& p : points) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    return box;
}

namespace {

// A whole move keeps the box inside the image unless the object moves
// freely; the box is shifted, not recomputed.
void MoveWhole(ShapeState& s, POINT d) {
    const RECT& b = s.box;
    if ((s.flags & maFreeMove) == 0) {
        // Deltas are subtracted, so a positive d.x moves left. In an image 100 wide, a box from 10
        // to 30 with d.x = -80 has 100 - 30 - 1 = 69 columns to spare, so d.x becomes -69 and the
        // box lands on 79 to 99.
        if (b.left < d.x)
            d.x = b.left;
        if (b.top < d.y)
            d.y = b.top;
        if (-d.x > s.width - b.right - 1)
            d.x = -(s.width - b.right - 1);
        if (-d.y > s.height - b.bottom - 1)
            d.y = -(s.height - b.bottom - 1);
    }
    s.box.left -= d.x;
    s.box.right -= d.x;
    s.box.top -= d.y;
    s.box.bottom -= d.y;
    for (POINT& p : s.points) {
        p.x -= d.x;
        p.y -= d.y;
    }
}

void MoveLineEnd(ShapeState& s, POINT d, int mode) {
    if (mode != 4 && mode != 8)
        return;
    // Mode 8 drags the first point and mode 4 the second, the same ends that ShapeHitFlags reports
    // as hitLeft and hitRight.
    POINT& p = s.points[mode == 8 ? 0 : 1];
    if (p.x < d.x)
        d.x = p.x;
    if (p.y < d.y)
        d.y = p.y;
    if (-d.x > s.width - p.x - 1)
        d.x = -(s.width - p.x - 1);
    if (-d.y > s.height - p.y - 1)
        d.y = -(s.height - p.y - 1);
    p.x -= d.x;
    p.y -= d.y;
    // Either end may have become the leftmost or topmost one, so the box is rebuilt instead of
    // shifted.
    s.box = PointsBox(s.points, s.range);
}

void MoveSides(ShapeState& s, POINT d, int mode) {
    // A mode names at most one horizontal and one vertical side, so left and right can share d.x,
    // and top and bottom d.y. Mode 3, the top-right corner, moves only top and right.
    const bool left = mode == 1 || mode == 7 || mode == 8;
    const bool top = mode == 1 || mode == 2 || mode == 3;
    const bool right = mode == 3 || mode == 4 || mode == 5;
    const bool bottom = mode == 5 || mode == 6 || mode == 7;
    const RECT b = s.box;
    if (left && b.left < d.x)
        d.x = b.left;
    if (top && b.top < d.y)
        d.y = b.top;
    if (right && -d.x > s.width - b.right - 1)
        d.x = -(s.width - b.right - 1);
    if (bottom && -d.y > s.height - b.bottom - 1)
        d.y = -(s.height - b.bottom - 1);
    // The first point is taken as the top-left corner and the second as the bottom-right one.
    POINT& first = s.points[0];
    POINT& second = s.points[1];
    if (left) {
        first.x -= d.x;
        // The dragged side stops MinRegionSize short of the opposite one, so the corners cannot
        // cross and keep their order for the next drag.
        first.x = std::min(first.x, second.x - MinRegionSize);
    }
    if (top) {
        first.y -= d.y;
        first.y = std::min(first.y, second.y - MinRegionSize);
    }
    if (right) {
        second.x -= d.x;
        second.x = std::max(second.x, first.x + MinRegionSize);
    }
    if (bottom) {
        second.y -= d.y;
        second.y = std::max(second.y, first.y + MinRegionSize);
    }
    s.box = PointsBox(s.points, s.range);
}

bool Near(LONG v, LONG c, int r) {
    // Both comparisons are strict: with r = 5 a distance of 4 still counts and 5 does not, and r =
    // 0 matches nothing.
    return v - r < c && c < v + r;
}

} // namespace

// The state is passed by value, but its points and box are references, so edits reach the caller's
// data. A handle mode on a type that is neither line-like nor rectangle-like changes nothing.
bool TranslateShape(ShapeState s, POINT delta, int mode) {
    if (mode == 0 && (s.flags & maFixedPosition) == 0) {
        MoveWhole(s, delta);
        return true;
    }
    if ((s.flags & maNoHandles) != 0)
        return false;
    if (IsLineLike(s.type) && s.points.size() >= 2)
        MoveLineEnd(s, delta, mode);
    else if (IsRectangleLike(s.type) && s.points.size() >= 2)
        MoveSides(s, delta, mode);
    return true;
}

int ShapeHitFlags(std::uint8_t type, std::uint8_t flags, const std::vector<POINT>& points,
                  const RECT& box, int range, POINT at) {
    const int r = range;
    const LONG x = at.x, y = at.y;
    // Points further than r outside the box end here, which lets the side tests of rectangles
    // below look at one coordinate each.
    if (x < box.left - r || x > box.right + r || y < box.top - r || y > box.bottom + r)
        return 0;
    const bool handles = (flags & maNoHandles) == 0;
    int hit = 0;
    if (type == otPoint) {
        if (!points.empty() && Near(points[0].x, x, r) && Near(points[0].y, y, r))
            hit |= hitBody;
        return hit;
    }
    if (IsLineLike(type)) {
        if (handles && points.size() >= 2) {
            if (Near(points[0].x, x, r) && Near(points[0].y, y, r))
                hit |= hitLeft;
            if (Near(points[1].x, x, r) && Near(points[1].y, y, r))
                hit |= hitRight;
        }
        // The body of a line is its whole box widened by r, not the distance to the stroke.
        if (box.left - r < x && x < box.right + r && box.top - r < y && y < box.bottom + r)
            hit |= hitBody;
        return hit;
    }
    if (handles && IsRectangleLike(type)) {
        // Side flags add up to corners: for box (10, 20, 50, 60) and r = 5, the point (12, 22)
        // yields hitLeft, hitTop and hitBody together.
        if (Near(box.left, x, r))
            hit |= hitLeft;
        if (Near(box.top, y, r))
            hit |= hitTop;
        if (Near(box.right, x, r))
            hit |= hitRight;
        if (Near(box.bottom, y, r))
            hit |= hitBottom;
    }
    // A polyline offers no side handles, so closeness to an edge of its box counts as a body hit.
    if (handles && type == otPolyLine &&
        (Near(box.left, x, r) || Near(box.right, x, r) || Near(box.top, y, r) ||
         Near(box.bottom, y, r)))
        hit |= hitBody;
    if (box.left < x && x < box.right && box.top < y && y < box.bottom)
        hit |= hitBody;
    return hit;
}

std::vector<POINT> EllipsePolygon(const RECT& box) {
    const double cx = (box.left + box.right) * 0.5;
    const double cy = (box.top + box.bottom) * 0.5;
    const int rows = box.bottom - box.top + 1;
    if (rows <= 0)
        return {};
    const double a = (box.right - box.left + 1) * 0.5;
    const double b = rows * 0.5;
    std::vector<POINT> out(std::size_t(rows) * 2);
    for (int i = 0; i < rows; ++i) {
        const LONG y = box.top + i;
        const double dy = y - cy;
        // This is the squared half-width of the row; the floor of 0 keeps rounding from handing
        // sqrt a negative number. For the box (0, 0, 9, 9), row 0 has dy = -4.5 and v = 4.75, so h
        // is about 2.18 and the row runs from x = 2 to x = 6.
        const double v = std::max(0.0, (a * a * b * b - a * a * dy * dy) / (b * b));
        const double h = std::sqrt(v);
        out[std::size_t(i)] = POINT{LONG(std::trunc(cx - h)), y};
        // Right-hand vertices fill the vector from its end, so that the two edges join into one
        // closed loop without crossing.
        out[std::size_t(2 * rows - 1 - i)] = POINT{LONG(std::trunc(cx + h)), y};
    }
    return out;
}

std::vector<POINT> MaskOutline(std::uint8_t type, const std::vector<POINT>& points,
                               const RECT& box) {
    switch (type) {
    case otRectangle:
        return {{box.left, box.top},
                {box.right, box.top},
                {box.right, box.bottom},
                {box.left, box.bottom}};
    case otEllipse:
        return EllipsePolygon(box);
    case otPolygon:
        return points;
    default:
        return {};
    }
}

std::vector<POINT> RegionOutline(std::uint8_t type, const std::vector<POINT>& points,
                                 const RECT& box) {
    // A point becomes the one-pixel square it covers. Without any points it falls through to
    // MaskOutline, which returns an empty outline.
    if (type == otPoint && !points.empty()) {
        const POINT p = points.front();
        return {{p.x, p.y}, {p.x + 1, p.y}, {p.x + 1, p.y + 1}, {p.x, p.y + 1}};
    }
    return MaskOutline(type, points, box);
}

COLORREF CycleColour(int n) {
    // Colours are 0x00BBGGRR, so case 0 is a light red. The remainder takes the sign of n: -1
    // reaches the default, while -6 gives 0 and the first colour.
    switch (n % 6) {
    case 0:
        return 0x8080FF;
    case 1:
        return 0x80FF80;
    case 2:
        return 0xFF8080;
    case 3:
        return 0xFFFF80;
    case 4:
        return 0x40FFFF;
    case 5:
        return 0xFF80FF;
    default:
        return 0xFFFFFF;
    }
}

namespace {

bool DecimalNumber(const std::string& text, int& out) {
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // strtol skips leading blanks and accepts a sign, but anything left after the number refuses
    // the text. The explicit bounds matter where long is wider than int.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = int(v);
    return true;
}

} // namespace

COLORREF ShownColour(COLORREF stored, const std::string* className, const std::string* label,
                     int uniqueId) {
    if (stored != 0xFFFFFF || className == nullptr || *className != "_Cycle")
        return stored;
    int n = uniqueId;
    // Label "7" gives 7 % 6 = 1 and so 0x80FF80; a missing label or one like "7a" falls back to
    // the id.
    if (label == nullptr || !DecimalNumber(*label, n))
        n = uniqueId;
    return CycleColour(n);
}

std::string DescribeShape(std::uint8_t type, const std::string* className, const std::string* label,
                          const std::vector<POINT>& points, const RECT& box, COLORREF colour) {
    const char* name = nullptr;
    switch (type) {
    case otLine:
        name = "Line";
        break;
    case otRectangle:
        name = "Rectangle";
        break;
    case otEllipse:
        name = "Ellipse";
        break;
    case otPolygon:
        name = "Polygon";
        break;
    case otPolyLine:
        name = "Polyline";
        break;
    // The name stays null for a point, whose branch below does not read it.
    case otPoint:
        break;
    default:
        return "No Overlay Present";
    }
    const char* cls = className != nullptr ? className->c_str() : "";
    const char* lab = label != nullptr ? label->c_str() : "";
    // Only fixed words and integers pass through this buffer, and they cannot fill it; class and
    // label may have any length and are joined as strings.
    char text[160];
    if (type == otPoint) {
        const POINT p = points.empty() ? POINT{0, 0} : points.front();
        std::snprintf(text, sizeof text, " Point (%d,%d) Colour(%d) Label(", int(p.x), int(p.y),
                      int(colour));
    } else {
        std::snprintf(text, sizeof text, " %s (%d,%d : %d,%d) Colour(%d) Label(", name,
                      int(box.left), int(box.top), int(box.right), int(box.bottom), int(colour));
    }
    return std::string(cls) + text + lab + ")";
}

} // namespace plotpane
