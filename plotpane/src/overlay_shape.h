// The geometry of overlay objects in image pixels: boxes, handle drags and
// whole moves with their clamps, hit tests, the outlines their regions and
// masks are made from, the colour cycle and the one-line descriptions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dib.h"
#include "platform/wintypes.h"
#include "plotpane/OverlayTypes.h"

namespace plotpane {

bool IsRectangleLike(std::uint8_t type);
bool IsLineLike(std::uint8_t type);

// The inclusive box of the points; a single point gives itself plus and
// minus range.
RECT PointsBox(const std::vector<POINT>& points, int range);

// What a translation works on. The box is the one before the change and is
// updated with the points.
struct ShapeState {
    std::uint8_t type = 0;
    std::uint8_t flags = 0;
    std::vector<POINT>& points;
    RECT& box;
    int range = 5;
    int width = 0;
    int height = 0;
};

// Moves the whole shape (mode 0) or one handle (modes 1-8, clockwise from
// the top-left corner) by minus delta, kept inside the image as the flags
// allow. False when the flags refuse the edit, nothing then changed.
bool TranslateShape(ShapeState s, POINT delta, int mode);

// The hit flags of (x, y).
int ShapeHitFlags(std::uint8_t type, std::uint8_t flags, const std::vector<POINT>& points,
                  const RECT& box, int range, POINT at);

// The outline of the ellipse in the box: down the left edge row by row and
// back up the right edge, 2 x rows vertices.
std::vector<POINT> EllipsePolygon(const RECT& box);

// The outline a region is made from (point, rectangle, ellipse, polygon)
// and the one a mask is made from (rectangle, ellipse, polygon); empty for
// the other types.
std::vector<POINT> RegionOutline(std::uint8_t type, const std::vector<POINT>& points,
                                 const RECT& box);
std::vector<POINT> MaskOutline(std::uint8_t type, const std::vector<POINT>& points,
                               const RECT& box);

// Colour n of the six-colour cycle; white for a negative remainder.
COLORREF CycleColour(int n);
// The colour an object is drawn with: white objects of class "_Cycle" take
// the cycle colour of their label's number, or of their id.
COLORREF ShownColour(COLORREF stored, const std::string* className, const std::string* label,
                     int uniqueId);

// The one-line description of a region object; "No Overlay Present" for
// the annotations.
std::string DescribeShape(std::uint8_t type, const std::string* className, const std::string* label,
                          const std::vector<POINT>& points, const RECT& box, COLORREF colour);

} // namespace plotpane
