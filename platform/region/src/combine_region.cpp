/*
 * Combines two regions by cutting the rows into strips in which neither region changes, then
 * sweeping across the columns of each strip. Both steps rely on bands and spans being sorted and
 * disjoint, and the result keeps that form. Strips without pixels are dropped and equal neighbours
 * joined, so an empty result has no bands.
 */
#include "platform/region.h"

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {

// Each mode gives false when both inputs are false. The sweep needs this: past the last end it
// leaves no span open.
bool CombinedInside(bool inA, bool inB, int mode) {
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

// The spans of one row of the combination: a sweep over the ends of both
// span lists, keeping the columns where the mode holds.
std::vector<RegionSpan> CombineSpans(const std::vector<RegionSpan>& a,
                                     const std::vector<RegionSpan>& b, int mode) {
    // i and j count span ends, even for x0 and odd for x1. With a = [0, 10), b = [5, 15) and
    // RGN_XOR, the sweep opens at 0, closes at 5, opens at 10 and closes at 15, giving [0, 5) and
    // [10, 15).
    std::vector<RegionSpan> out;
    std::size_t i = 0, j = 0;
    bool inA = false, inB = false;
    std::int32_t openedAt = 0;
    bool open = false;
    while (i < 2 * a.size() || j < 2 * b.size()) {
        // A used-up list reports INT64_MAX, which no 32-bit end can equal. The loop condition
        // guarantees one real end, so the cast below loses nothing.
        const std::int64_t xa =
            i < 2 * a.size() ? (i % 2 == 0 ? a[i / 2].x0 : a[i / 2].x1) : INT64_MAX;
        const std::int64_t xb =
            j < 2 * b.size() ? (j % 2 == 0 ? b[j / 2].x0 : b[j / 2].x1) : INT64_MAX;
        const auto x = static_cast<std::int32_t>(std::min(xa, xb));
        // Both lists advance at a shared end before the mode is asked. RGN_OR of [0, 5) and [5, 9)
        // thus stays inside at 5 and gives [0, 9).
        if (xa == x) {
            inA = !inA;
            ++i;
        }
        if (xb == x) {
            inB = !inB;
            ++j;
        }
        const bool inside = CombinedInside(inA, inB, mode);
        if (inside && !open) {
            openedAt = x;
            open = true;
        } else if (!inside && open) {
            if (!out.empty() && out.back().x1 == openedAt)
                out.back().x1 = x;
            else
                out.push_back({openedAt, x});
            open = false;
        }
    }
    return out;
}

// A named object, so that the references sa and sb below can bind to it where a region has no
// band.
const std::vector<RegionSpan> kCombineNoSpans;

} // namespace

ScanRegion ScanRegion::Combine(const ScanRegion& a, const ScanRegion& b, int mode) {
    if (mode == RGN_COPY)
        return a;
    // Rows where either region changes its spans; between two of them both
    // regions keep one list of spans each.
    std::vector<std::int32_t> edges;
    for (const ScanRegion* r : {&a, &b})
        for (const RegionBand& band : r->bands_) {
            edges.push_back(band.top);
            edges.push_back(band.bottom);
        }
    std::sort(edges.begin(), edges.end());
    // A repeated edge would make a strip of no rows.
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<RegionBand> bands;
    std::size_t ia = 0, ib = 0;
    for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
        const std::int32_t top = edges[k], bottom = edges[k + 1];
        // Edges ascend, so the indices only move forward. The band reached may still start below
        // this strip, hence the test of its top before its spans are used.
        while (ia < a.bands_.size() && a.bands_[ia].bottom <= top)
            ++ia;
        while (ib < b.bands_.size() && b.bands_[ib].bottom <= top)
            ++ib;
        const auto& sa =
            ia < a.bands_.size() && a.bands_[ia].top <= top ? a.bands_[ia].spans : kCombineNoSpans;
        const auto& sb =
            ib < b.bands_.size() && b.bands_[ib].top <= top ? b.bands_[ib].spans : kCombineNoSpans;
        std::vector<RegionSpan> spans = CombineSpans(sa, sb, mode);
        if (spans.empty())
            continue;
        // Joins strips with equal spans: rows 0 to 4 and 5 to 9 over the same columns become one
        // band, which RegionKind can then report as simple.
        if (!bands.empty() && bands.back().bottom == top && bands.back().spans == spans)
            bands.back().bottom = bottom;
        else
            bands.push_back({top, bottom, std::move(spans)});
    }
    return ScanRegion(std::move(bands));
}

} // namespace platform
