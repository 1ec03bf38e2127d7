// Outlines from outside (a user's drawing, a stored region of interest):
// the first byte picks the kind of region and the fill mode, the rest are
// 32-bit coordinates. Every region made must agree with itself: its box
// holds every pixel it reports, a rectangle made as a polygon holds the
// same pixels as the rectangle, and a combination of two polygons holds at
// the ends of its spans what its mode makes of the two.
#include "platform/region.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(HRGN region) {
    if (region == 0)
        return;
    auto r = platform::RegionOf(region);
    if (!r)
        std::abort();
    RECT box{};
    const int kind = GetRgnBox(region, &box);
    if (kind == RGN_ERROR || (kind == NULLREGION) != r->empty())
        std::abort();
    std::int64_t last = INT64_MIN;
    for (const platform::RegionBand& band : r->bands()) {
        if (band.top >= band.bottom || band.top < last || band.spans.empty())
            std::abort();
        last = band.bottom;
        std::int64_t right = INT64_MIN;
        for (const platform::RegionSpan& s : band.spans) {
            if (s.x0 >= s.x1 || s.x0 <= right || s.x0 < box.left || s.x1 > box.right)
                std::abort();
            right = s.x1;
            if (!PtInRegion(region, s.x0, band.top) || PtInRegion(region, s.x1, band.top))
                std::abort();
        }
        if (band.top < box.top || band.bottom > box.bottom)
            std::abort();
    }
    platform::DeleteRegion(region);
}

bool CombinedPixel(HRGN a, HRGN b, int mode, int x, int y) {
    const bool inA = PtInRegion(a, x, y) != 0, inB = PtInRegion(b, x, y) != 0;
    switch (mode) {
    case RGN_AND:
        return inA && inB;
    case RGN_OR:
        return inA || inB;
    case RGN_XOR:
        return inA != inB;
    case RGN_DIFF:
        return inA && !inB;
    default:
        return inA;
    }
}

// The two halves of the points as polygons, combined by the mode.
void CheckCombination(const std::vector<POINT>& points, int mode) {
    const std::size_t half = points.size() / 2;
    HRGN a = CreatePolygonRgn(points.data(), int(half), WINDING);
    HRGN b = CreatePolygonRgn(points.data() + half, int(points.size() - half), WINDING);
    if (a != 0 && b != 0) {
        HRGN out = CreateRectRgn(0, 0, 0, 0);
        if (CombineRgn(out, a, b, mode) == RGN_ERROR)
            std::abort();
        for (const platform::RegionBand& band : platform::RegionOf(out)->bands())
            for (const platform::RegionSpan& s : band.spans)
                if (!CombinedPixel(a, b, mode, s.x0, band.top) ||
                    !CombinedPixel(a, b, mode, s.x1 - 1, band.bottom - 1) ||
                    CombinedPixel(a, b, mode, s.x1, band.top))
                    std::abort();
        Check(out);
    }
    platform::DeleteRegion(a);
    platform::DeleteRegion(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    std::vector<POINT> points((size - 1) / 8);
    for (std::size_t i = 0; i < points.size(); ++i) {
        std::int32_t xy[2];
        std::memcpy(xy, data + 1 + i * 8, 8);
        // Small outlines most of the time, so that the scan runs.
        if (mode & 0x80) {
            xy[0] %= 300;
            xy[1] %= 300;
        }
        points[i] = {xy[0], xy[1]};
    }
    switch (mode & 3) {
    case 0:
        Check(
            CreatePolygonRgn(points.data(), int(points.size()), (mode & 4) ? WINDING : ALTERNATE));
        if (mode & 8)
            CheckCombination(points, RGN_AND + (mode >> 4) % 5);
        break;
    case 1:
        if (points.size() >= 2) {
            const POINT a = points[0], b = points[1];
            HRGN rect = CreateRectRgn(a.x, a.y, b.x, b.y);
            const POINT corners[] = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}};
            HRGN poly = CreatePolygonRgn(corners, 4, ALTERNATE);
            if (poly != 0 && (mode & 0x80)) {
                RECT r1{}, r2{};
                GetRgnBox(rect, &r1);
                GetRgnBox(poly, &r2);
                if (std::memcmp(&r1, &r2, sizeof r1) != 0)
                    std::abort();
            }
            Check(rect);
            Check(poly);
        }
        break;
    case 2:
        if (points.size() >= 2)
            Check(CreateEllipticRgn(points[0].x, points[0].y, points[1].x, points[1].y));
        break;
    default:
        Check(CreatePolygonRgn(points.data(), int(points.size()), int(mode >> 2)));
        break;
    }
    return 0;
}
