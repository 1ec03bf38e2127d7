/*
 * Turns rectangles, polygons and ellipses into a sorted list of bands, each a run of rows that
 * share the same pixel spans. A pixel belongs to a shape when its centre does, so the scans work
 * at y + 0.5 and round crossings to columns. They go down the rows and pass spans from left to
 * right through AddSpan and AddRow, which keep the bands in order and leave out empty rows. The
 * constructor's box and the binary search in rowSpans rely on both.
 */
#include "platform/region.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Columns whose centres lie in [xa, xb).
RegionSpan CentreColumns(double xa, double xb) {
    // A centre exactly on a bound is in at xa and out at xb: xa = 0 and xb = 3.5 give columns 0 to
    // 2, as column 3's centre is 3.5.
    return {static_cast<std::int32_t>(std::ceil(xa - 0.5)),
            static_cast<std::int32_t>(std::ceil(xb - 0.5))};
}

// Appends a span, joining it to the last one when they touch or overlap.
void AddSpan(std::vector<RegionSpan>& spans, RegionSpan s) {
    if (s.x1 <= s.x0)
        return;
    // Looks at the last span only, so spans must arrive in order of x0.
    if (!spans.empty() && s.x0 <= spans.back().x1) {
        spans.back().x1 = std::max(spans.back().x1, s.x1);
        return;
    }
    spans.push_back(s);
}

// Appends row y's spans, extending the last band when they are the same.
void AddRow(std::vector<RegionBand>& bands, std::int32_t y, std::vector<RegionSpan> spans) {
    if (spans.empty())
        return;
    // bottom == y demands adjacent rows; after a skipped empty row the same spans start a new
    // band.
    if (!bands.empty() && bands.back().bottom == y && bands.back().spans == spans) {
        bands.back().bottom = y + 1;
        return;
    }
    bands.push_back({y, y + 1, std::move(spans)});
}

struct Crossing {
    double x;
    int direction;
};

// A polygon edge that is not horizontal; its centre lines are those of rows
// top .. bottom - 1.
struct PolygonEdge {
    POINT a;
    POINT b;
    std::int32_t top;
    std::int32_t bottom;
};

} // namespace

ScanRegion::ScanRegion(std::vector<RegionBand> bands) : bands_(std::move(bands)) {
    if (bands_.empty())
        return;
    box_ = {bands_.front().spans.front().x0, bands_.front().top, bands_.front().spans.back().x1,
            bands_.back().bottom};
    for (const RegionBand& b : bands_) {
        box_.left = std::min(box_.left, b.spans.front().x0);
        box_.right = std::max(box_.right, b.spans.back().x1);
    }
}

ScanRegion ScanRegion::Rectangle(std::int32_t left, std::int32_t top, std::int32_t right,
                                 std::int32_t bottom) {
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (left == right || top == bottom)
        return ScanRegion();
    return ScanRegion({{top, bottom, {{left, right}}}});
}

// Null means refused input; an outline with no area, such as one of horizontal edges only, gives
// an empty region instead.
std::unique_ptr<ScanRegion> ScanRegion::Polygon(const POINT* points, int count, int fillMode) {
    if (points == nullptr || count < 3 || (fillMode != ALTERNATE && fillMode != WINDING))
        return nullptr;
    std::int64_t minX = points[0].x, maxX = points[0].x;
    std::int64_t minY = points[0].y, maxY = points[0].y;
    for (int i = 1; i < count; ++i) {
        minX = std::min<std::int64_t>(minX, points[i].x);
        maxX = std::max<std::int64_t>(maxX, points[i].x);
        minY = std::min<std::int64_t>(minY, points[i].y);
        maxY = std::max<std::int64_t>(maxY, points[i].y);
    }
    if (maxX - minX > kMaxRegionExtent || maxY - minY > kMaxRegionExtent)
        return nullptr;
    // Edges sorted by their first row; each row's centre line meets only the
    // edges active in it, so an outline of many short edges costs its rows
    // times the edges a row crosses, not times all edges.
    std::vector<PolygonEdge> edges;
    edges.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const POINT& a = points[i];
        const POINT& b = points[(i + 1) % count];
        if (a.y == b.y)
            continue;
        // Vertices have whole y and centre lines lie at y + 0.5, so no line passes through a
        // vertex and counts a shared corner twice.
        edges.push_back({a, b, std::min(a.y, b.y), std::max(a.y, b.y)});
    }
    std::sort(edges.begin(), edges.end(),
              [](const PolygonEdge& p, const PolygonEdge& q) { return p.top < q.top; });
    std::vector<RegionBand> bands;
    std::vector<Crossing> crossings;
    // Points into edges, which must not grow from here on.
    std::vector<const PolygonEdge*> active;
    std::size_t next = 0;
    for (std::int64_t y = minY; y < maxY; ++y) {
        while (next < edges.size() && edges[next].top <= y)
            active.push_back(&edges[next++]);
        std::erase_if(active, [y](const PolygonEdge* e) { return e->bottom <= y; });
        const double centre = static_cast<double>(y) + 0.5;
        crossings.clear();
        for (const PolygonEdge* e : active) {
            const POINT& a = e->a;
            const POINT& b = e->b;
            // For the edge (4, 0) to (0, 4), row 0 has centre 0.5 and x = 4 + 0.5 * -4 / 4 = 3.5.
            // The divisor is never zero, as horizontal edges were left out.
            const double x = a.x + (centre - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
            crossings.push_back({x, a.y < b.y ? 1 : -1});
        }
        // Crossings with equal x may come in either order: the span between them is empty and
        // AddSpan drops it.
        std::sort(crossings.begin(), crossings.end(),
                  [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
        std::vector<RegionSpan> spans;
        int winding = 0;
        for (size_t k = 0; k + 1 < crossings.size(); ++k) {
            // With directions 1, 1, -1, -1 the winding runs 1, 2, 1 and WINDING fills all three
            // gaps; ALTERNATE counts 1, 2, 3 and leaves the middle one out.
            winding += fillMode == WINDING ? crossings[k].direction : 1;
            const bool inside = fillMode == WINDING ? winding != 0 : (winding & 1) != 0;
            if (inside)
                AddSpan(spans, CentreColumns(crossings[k].x, crossings[k + 1].x));
        }
        AddRow(bands, static_cast<std::int32_t>(y), std::move(spans));
    }
    return std::make_unique<ScanRegion>(std::move(bands));
}

std::unique_ptr<ScanRegion> ScanRegion::Ellipse(std::int32_t left, std::int32_t top,
                                                std::int32_t right, std::int32_t bottom) {
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (std::int64_t(right) - left > kMaxRegionExtent ||
        std::int64_t(bottom) - top > kMaxRegionExtent)
        return nullptr;
    const double cx = (double(left) + right) / 2.0, cy = (double(top) + bottom) / 2.0;
    const double a = (double(right) - left) / 2.0, b = (double(bottom) - top) / 2.0;
    std::vector<RegionBand> bands;
    if (a <= 0 || b <= 0)
        return std::make_unique<ScanRegion>();
    for (std::int32_t y = top; y < bottom; ++y) {
        const double dy = (y + 0.5 - cy) / b;
        const double rest = 1.0 - dy * dy;
        std::vector<RegionSpan> spans;
        if (rest > 0) {
            // Row 0 of the box 0, 0, 10, 6 has dy = -0.833 and half = 2.76, so x0 = floor(1.74) +
            // 1 = 2 and x1 = ceil(7.26) = 8.
            const double half = a * std::sqrt(rest);
            // Strictly inside: centres in (cx - half, cx + half).
            const auto x0 = static_cast<std::int64_t>(std::floor(cx - half - 0.5)) + 1;
            const auto x1 = static_cast<std::int64_t>(std::ceil(cx + half - 0.5));
            AddSpan(spans, {std::int32_t(std::max<std::int64_t>(x0, left)),
                            std::int32_t(std::min<std::int64_t>(x1, right))});
        }
        AddRow(bands, y, std::move(spans));
    }
    return std::make_unique<ScanRegion>(std::move(bands));
}

bool ScanRegion::contains(std::int32_t x, std::int32_t y) const {
    for (const RegionSpan& s : rowSpans(y))
        if (x >= s.x0 && x < s.x1)
            return true;
    return false;
}

// The reference points into this region, or to a shared empty list, so it must not be used after
// the region is gone.
const std::vector<RegionSpan>& ScanRegion::rowSpans(std::int32_t y) const {
    static const std::vector<RegionSpan> none;
    // Finds the first band whose bottom is past y; bands can have gaps between them, so y may
    // still lie above its top.
    auto it = std::upper_bound(bands_.begin(), bands_.end(), y,
                               [](std::int32_t v, const RegionBand& b) { return v < b.bottom; });
    if (it == bands_.end() || y < it->top)
        return none;
    return it->spans;
}

} // namespace platform
