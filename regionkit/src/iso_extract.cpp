// Isometric grids: a mask's pixels in one plane reduced to a Small
// (24 x 24) and a Large (64 x 64) height grid that keep the box's aspect.
#include "measurements.h"
#include "progress.h"
#include "rle_mask.h"
#include "run_pixels.h"

#include "pixel/plane_view.h"
#include "platform/global_memory.h"
#include "platform/msgbox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace regionkit {
namespace {

// Cells per row (x) and rows (y) of a grid; IsoGridSize returns both at 1 or more.
struct IsoGridShape {
    std::int32_t x;
    std::int32_t y;
};

// Works in integers from the box's extents. A 200 x 100 box with limit 64 is first cut to 64 x 64,
// then the longer side sets the other: 100 * 64 / 200 = 32, giving 64 x 32. A box below the limit
// both ways, such as 10 x 5, keeps its own size, so a grid is never larger than its box.
IsoGridShape IsoGridSize(std::int64_t ex, std::int64_t ey, std::int64_t limit) {
    std::int64_t gx = std::min(ex, limit), gy = std::min(ey, limit);
    if (ex > ey && gx == limit)
        gy = ey * limit / ex;
    else if (gy == limit)
        gx = ex * limit / ey;
    // A very thin box can divide down to nothing: 1000 x 2 at limit 24 gives 2 * 24 / 1000 = 0,
    // raised here to one row.
    return {std::int32_t(std::max<std::int64_t>(gx, 1)),
            std::int32_t(std::max<std::int64_t>(gy, 1))};
}

// Frees the record's old grid and makes and locks a zero one of the size;
// on failure an "Allocation Failed" box under the caller's caption, and
// null.
std::uint16_t* MakeGrid(ROI_ISODATA& record, IsoGridShape size, const RunBox& box,
                        const char* caption) {
    // The record must come in with a zero handle or a live block, since any other value would be
    // freed here.
    if (record.hData != 0)
        GlobalFree(record.hData);
    // GHND clears the block, so a cell that no mask pixel covers reads as height 0. Each cell
    // takes two bytes.
    record.hData = GlobalAlloc(GHND, std::size_t(size.x) * std::size_t(size.y) * 2);
    if (record.hData == 0) {
        platform::ShowMessageBox("Allocation Failed", caption, MB_OK);
        return nullptr;
    }
    auto* cells = static_cast<std::uint16_t*>(GlobalLock(record.hData));
    if (cells == nullptr) {
        char text[64];
        std::snprintf(text, sizeof text, "Locking Failed size %d %d", size.x, size.y);
        platform::ShowMessageBox(text, caption, MB_OK);
        GlobalFree(record.hData);
        // Clearing the handle keeps a later call from freeing the same block again.
        record.hData = 0;
        return nullptr;
    }
    // Size and box are written only once the block is locked. The block stays locked on return,
    // and the caller unlocks it.
    record.x = size.x;
    record.y = size.y;
    record.xMin = box.xMin;
    record.xMax = box.xMax;
    record.yMin = box.yMin;
    record.yMax = box.yMax;
    return cells;
}

// Writes every pixel into the cells it covers (the last one wins) and
// sets the record's statistics.
void FillGrid(ROI_ISODATA& record, std::uint16_t* cells, const pixel::LockedPlane& plane,
              const std::vector<MaskRun>& runs, const RunBox& box, int percentBase) {
    // The box limits are inclusive, hence the + 1.
    const std::int64_t ex = box.xMax - box.xMin + 1, ey = box.yMax - box.yMin + 1;
    const double xScale = double(record.x) / double(ex);
    const double yScale = double(record.y) / double(ey);
    const std::int64_t rowLimit = std::min<std::int64_t>(record.y, plane.height());
    const std::int64_t columnLimit = std::min<std::int64_t>(record.x, plane.width());
    double sum = 0.0, squares = 0.0, count = 0.0;
    std::uint32_t zMin = 0, zMax = 0;
    bool seeded = false;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const MaskRun& run = runs[k];
        const std::int64_t dy = run.line - box.yMin;
        const auto r0 = static_cast<std::int64_t>(double(dy) * yScale);
        const auto r1 = std::max(static_cast<std::int64_t>(double(dy + 1) * yScale), r0 + 1);
        VisitRunPixels(plane, run, [&](const auto* values, std::size_t n) {
            // The range starts from a real pixel; starting from zMin = 0 would hide the true
            // minimum.
            if (!seeded) {
                zMin = zMax = values[0];
                seeded = true;
            }
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t v = values[i];
                // The statistics count mask pixels, not cells, so they come out the same for both
                // grids.
                sum += v;
                squares += double(v) * v;
                count += 1.0;
                zMax = v > zMax ? v : zMax;
                zMin = v < zMin ? v : zMin;
                const std::int64_t dx = run.start + std::int64_t(i) - box.xMin;
                const auto c0 = static_cast<std::int64_t>(double(dx) * xScale);
                const auto c1 =
                    std::max(static_cast<std::int64_t>(double(dx + 1) * xScale), c0 + 1);
                for (std::int64_t r = r0; r < r1 && r < rowLimit; ++r)
                    for (std::int64_t c = c0; c < c1 && c < columnLimit; ++c)
                        cells[r * record.x + c] = std::uint16_t(v);
            }
        });
        // Each grid takes half of the progress range: with four runs and base 50 the steps are 50,
        // 62, 75 and 87.
        Progress().percent(static_cast<int>(percentBase + k * 50 / runs.size()));
    }
    record.zMin = zMin;
    // An all-zero area gets 1, because the plot divides by zMax and refuses a record whose zMax is
    // not positive.
    record.zMax = zMax == 0 ? 1 : zMax;
    record.zSum = sum;
    record.zAverage = sum / count;
    // Spread over count, not count - 1: for 2 and 4, (20 - 36 / 2) / 2 = 1. The absolute value
    // keeps a tiny negative rounding error from turning the root into NaN.
    record.zSD = std::sqrt(std::fabs((squares - sum * sum / count) / count));
}

} // namespace

bool IsoData(MM_IMAGE_HANDLE image, const MM_VECTOR& position, std::uint32_t mask,
             ROI_ISOPLOT& plot) {
    LockedMask locked(mask);
    if (!locked || locked.runs().empty())
        return false;
    try {
        const pixel::LockedPlane plane(image, position);
        Progress().percent(0);
        Progress().message("Extracting Isometric from Area");
        // Clipping comes first so that the box, and the scales derived from it, describe only
        // pixels inside the plane.
        const std::vector<MaskRun> runs = ClipRuns(locked.runs(), plane.width(), plane.height());
        const auto box = BoxOfRuns(runs);
        if (!box)
            return false;
        const std::int64_t ex = box->xMax - box->xMin + 1, ey = box->yMax - box->yMin + 1;
        std::uint16_t* small = MakeGrid(plot.Small, IsoGridSize(ex, ey, 24), *box, "Small ISO");
        if (small == nullptr)
            return false;
        std::uint16_t* large = MakeGrid(plot.Large, IsoGridSize(ex, ey, 64), *box, "Large ISO");
        if (large == nullptr) {
            // Small keeps its new zeroed grid here; only the lock is given back.
            GlobalUnlock(plot.Small.hData);
            return false;
        }
        FillGrid(plot.Small, small, plane, runs, *box, 0);
        FillGrid(plot.Large, large, plane, runs, *box, 50);
        Progress().percent(100);
        GlobalUnlock(plot.Small.hData);
        GlobalUnlock(plot.Large.hData);
        return true;
    } catch (const pixel::PlaneError&) {
        return false;
    }
}

} // namespace regionkit
