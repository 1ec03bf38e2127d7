// Regions of pixels behind 32-bit handles, kept as scan lines: bands of
// rows that share one list of horizontal spans. This is the one scan
// converter of the program; everything that turns an outline into pixels
// (region masks, region statistics) asks it, so all agree on every pixel.
//
// The pixel rule. Pixel (x, y) covers the square [x, x + 1) x [y, y + 1);
// it belongs to a region when its centre (x + 0.5, y + 0.5) lies inside the
// outline:
//   - polygons: the crossings of each edge with the row's centre line
//     y + 0.5 are computed exactly (horizontal edges have none); the fill
//     mode decides between the crossings: ALTERNATE (even-odd) or WINDING
//     (non-zero winding number);
//   - a centre that lies exactly on an edge follows the top-left rule: it is
//     inside on a left or top edge and outside on a right or bottom edge;
//     an edge spans the rows whose centre line y + 0.5 satisfies
//     ytop <= y + 0.5 < ybottom, and a span [xa, xb) between two crossings
//     holds the columns with xa <= x + 0.5 < xb;
//   - so a rectangle (x1, y1)-(x2, y2) holds columns x1 .. x2 - 1 and rows
//     y1 .. y2 - 1, whether it is made as a rectangle or as a polygon;
//   - ellipses in the box (x1, y1)-(x2, y2): the centres strictly inside
//     the ellipse that touches the box's four sides;
//   - combinations (CombineRgn) work on these pixels, so a region made by
//     exclusive-or of polygons holds the pixels inside an odd number of
//     them. Overlay masks of the image views and the run-length masks of the
//     region measurements are made this way and hold the same pixels.
// Readers that need every pixel walk bands() and their spans rather than
// asking PtInRegion pixel by pixel.
// Polygons and ellipses whose box is taller or wider than kMaxRegionExtent
// pixels are refused (handle 0).
#pragma once

#include "platform/platform_export.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/wintypes.h"

using HRGN = std::uint32_t;

// Fill modes of polygons.
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;
// Kinds of region GetRgnBox reports.
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
// Modes of CombineRgn.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

namespace TARVINE_PLATFORM_EXPORT platform {

inline constexpr std::int32_t kMaxRegionExtent = 1 << 20;

// Columns x0 .. x1 - 1.
struct RegionSpan {
    std::int32_t x0 = 0;
    std::int32_t x1 = 0;
    bool operator==(const RegionSpan&) const = default;
};

// Rows top .. bottom - 1, all with the same spans (sorted, disjoint, not
// touching).
struct RegionBand {
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    std::vector<RegionSpan> spans;
};

class ScanRegion {
public:
    ScanRegion() = default;
    explicit ScanRegion(std::vector<RegionBand> bands);

    static ScanRegion Rectangle(std::int32_t left, std::int32_t top, std::int32_t right,
                                std::int32_t bottom);
    static std::unique_ptr<ScanRegion> Polygon(const POINT* points, int count, int fillMode);
    static std::unique_ptr<ScanRegion> Ellipse(std::int32_t left, std::int32_t top,
                                               std::int32_t right, std::int32_t bottom);
    // The pixels of a and b combined by a CombineRgn mode (RGN_COPY: a's).
    static ScanRegion Combine(const ScanRegion& a, const ScanRegion& b, int mode);

    const std::vector<RegionBand>& bands() const { return bands_; }
    bool empty() const { return bands_.empty(); }
    // Smallest rectangle holding every pixel (right and bottom exclusive);
    // all 0 for an empty region.
    RECT box() const { return box_; }
    bool contains(std::int32_t x, std::int32_t y) const;
    // The spans of row y (none outside the region).
    const std::vector<RegionSpan>& rowSpans(std::int32_t y) const;

private:
    std::vector<RegionBand> bands_;
    RECT box_{0, 0, 0, 0};
};

// Handles of regions. A handle stays valid until DeleteRegion. Only
// CombineRgn gives a handle new pixels (ReplaceRegion); a region already
// fetched with RegionOf stays as it was.
HRGN AddRegion(ScanRegion region);
std::shared_ptr<const ScanRegion> RegionOf(HRGN region);
BOOL ReplaceRegion(HRGN handle, ScanRegion region);
BOOL DeleteRegion(HRGN region);

} // namespace platform

TARVINE_PLATFORM_EXPORT HRGN CreateRectRgn(int left, int top, int right, int bottom);
TARVINE_PLATFORM_EXPORT HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
TARVINE_PLATFORM_EXPORT HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
// The box into *box (right and bottom exclusive) and the kind of region;
// RGN_ERROR for a handle that names no region or a null box.
TARVINE_PLATFORM_EXPORT int GetRgnBox(HRGN region, RECT* box);
TARVINE_PLATFORM_EXPORT BOOL PtInRegion(HRGN region, int x, int y);
// destination = source1 combined with source2 by mode (RGN_AND, RGN_OR,
// RGN_XOR, RGN_DIFF; RGN_COPY takes source1 alone). The destination may be
// one of the sources. The kind of the result, or RGN_ERROR (nothing
// changed) for a handle that names no region or an unknown mode.
TARVINE_PLATFORM_EXPORT int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode);
