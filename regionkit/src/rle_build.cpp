#include "rle_build.h"

#include "chain_block.h"
#include "progress.h"
#include "regionkit/regionkit.h"

#include "platform/global_memory.h"
#include "platform/region.h"

#include <cstring>
#include <limits>
#include <vector>

namespace regionkit {
namespace {

// A region handle deleted on every way out.
class OwnedRegion {
public:
    OwnedRegion() = default;
    explicit OwnedRegion(HRGN h) : handle_(h) {}
    ~OwnedRegion() {
        if (handle_ != 0)
            platform::DeleteRegion(handle_);
    }
    OwnedRegion(const OwnedRegion&) = delete;
    OwnedRegion& operator=(const OwnedRegion&) = delete;
    OwnedRegion& operator=(OwnedRegion&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    HRGN get() const { return handle_; }

private:
    HRGN handle_ = 0;
};

bool InMaskRange(std::int64_t v) {
    return v >= std::numeric_limits<std::int16_t>::min() &&
           v <= std::numeric_limits<std::int16_t>::max();
}

// The outline of one segment: the position after each step, with the steps
// of one direction in a row joined into one edge (the same pixels, fewer
// edges). Nothing when a vertex leaves the 16-bit range or the segment does
// not return to its start.
struct SegmentPolygon {
    bool ok = true;
    std::vector<POINT> vertices;
};

SegmentPolygon SegmentPolygonOf(const Segment& s) {
    SegmentPolygon out;
    std::int64_t x = s.x, y = s.y;
    if (!InMaskRange(x) || !InMaskRange(y)) {
        out.ok = false;
        return out;
    }
    for (std::size_t i = 0; i < s.count; ++i) {
        const std::uint8_t code = s.codes[i];
        x += kStepX[code];
        y += kStepY[code];
        if (!InMaskRange(x) || !InMaskRange(y)) {
            out.ok = false;
            return out;
        }
        const POINT p{LONG(x), LONG(y)};
        if (i > 0 && s.codes[i - 1] == code)
            out.vertices.back() = p;
        else
            out.vertices.push_back(p);
    }
    out.ok = x == s.x && y == s.y;
    return out;
}

} // namespace

std::size_t MaskBlockSize(std::size_t runs) {
    std::size_t size = kMaskBlockStep;
    for (std::size_t n = 1; n <= runs; ++n)
        if ((n + 2) * sizeof(RLE) >= size)
            size += kMaskBlockStep;
    return size;
}

std::uint32_t CreateMaskFromChain(std::uint32_t chainHandle) {
    LockedChain chain(chainHandle);
    if (!chain)
        return 0;
    Progress().percent(0);
    Progress().message("Creating RLE");
    // Every segment's region is made first; a segment that cannot be one
    // ends the call with nothing made.
    bool ok = true;
    std::int32_t lastObject = 0;
    OwnedRegion combined;
    const auto end = chain.walk([&](const Segment& s) {
        if (!ok)
            return;
        lastObject = s.object;
        SegmentPolygon outline = SegmentPolygonOf(s);
        if (!outline.ok) {
            ok = false;
            return;
        }
        // Fewer than three corners enclose no pixel: the segment adds
        // nothing, and later segments still count.
        if (outline.vertices.size() < 3)
            return;
        OwnedRegion region(
            CreatePolygonRgn(outline.vertices.data(), int(outline.vertices.size()), WINDING));
        if (region.get() == 0) {
            ok = false;
            return;
        }
        if (combined.get() == 0)
            combined = std::move(region);
        else if (CombineRgn(combined.get(), combined.get(), region.get(), RGN_XOR) == RGN_ERROR)
            ok = false;
    });
    if (!end || !ok)
        return 0;
    std::vector<RLE> runs;
    if (combined.get() != 0) {
        const auto region = platform::RegionOf(combined.get());
        if (!region)
            return 0;
        for (const platform::RegionBand& band : region->bands())
            for (std::int32_t y = band.top; y < band.bottom; ++y)
                for (const platform::RegionSpan& span : band.spans) {
                    if (runs.size() == kMaxMaskRuns)
                        return 0;
                    runs.push_back(
                        {0, std::int16_t(y), std::int16_t(span.x0), std::int16_t(span.x1 - 1)});
                }
    }
    const std::uint32_t mask = GlobalAlloc(GHND, MaskBlockSize(runs.size()));
    if (mask == 0)
        return 0;
    auto* records = static_cast<RLE*>(GlobalLock(mask));
    if (records == nullptr) {
        GlobalFree(mask);
        return 0;
    }
    records[0] = {std::int16_t(lastObject), std::int16_t(runs.size()), 0, 0};
    if (!runs.empty())
        std::memcpy(records + 1, runs.data(), runs.size() * sizeof(RLE));
    GlobalUnlock(mask);
    Progress().percent(100);
    return mask;
}

} // namespace regionkit
