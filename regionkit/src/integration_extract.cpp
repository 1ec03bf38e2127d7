// Integration: thresholded sums and means of up to eight masks in one
// plane, one point per column (or row) of the masks' common box.
#include "measurements.h"
#include "progress.h"
#include "rle_mask.h"
#include "run_pixels.h"
#include "trace_records.h"

#include "pixel/plane_view.h"

#include <algorithm>
#include <vector>

namespace regionkit {

// Cuts the masks to the plane, finds their common box, then adds up the passing pixels of each
// mask per column (direction 0) or per row (any other value). Both traces share the same x
// positions, and region r fills the entries from r x points on.
bool IntegrationData(MM_IMAGE_HANDLE image, const MM_VECTOR& position, int direction,
                     const std::uint32_t* masks, double threshold, ROI_CALIBRATION& calibration,
                     ROI_TRACE& average, ROI_TRACE& integrated) {
    const auto regions = CountRegions(masks);
    if (!regions)
        return false;
    average.NoProfiles = integrated.NoProfiles = *regions;
    if (*regions == 0)
        return false;
    Progress().percent(0);
    Progress().message("Extracting Integrated Data from Area");
    try {
        const pixel::LockedPlane plane(image, position);
        // The masks cut to the plane; the common box of what is left.
        std::vector<std::vector<MaskRun>> runs;
        // Stays empty until a mask has a pixel inside the plane; if none has, the call fails.
        std::optional<RunBox> box;
        for (std::uint32_t r = 0; r < *regions; ++r) {
            auto clipped = ReadClippedMask(masks[r], plane.width(), plane.height());
            if (!clipped)
                return false;
            if (const auto b = BoxOfRuns(*clipped)) {
                if (!box)
                    box = *b;
                box->xMin = std::min(box->xMin, b->xMin);
                box->xMax = std::max(box->xMax, b->xMax);
                box->yMin = std::min(box->yMin, b->yMin);
                box->yMax = std::max(box->yMax, b->yMax);
            }
            // A mask with nothing left is stored too, so that runs[r] still belongs to region r.
            runs.push_back(std::move(*clipped));
        }
        if (!box)
            return false;
        const bool alongX = direction == 0;
        // Both ends of the box count: columns 10 to 14 make 5 points.
        const std::uint32_t points = alongX ? std::uint32_t(box->xMax - box->xMin + 1)
                                            : std::uint32_t(box->yMax - box->yMin + 1);
        TraceBlocks blocks(average, integrated, points, true);
        if (!blocks)
            return false;
        average.NoPoints = integrated.NoPoints = points;
        FillTraceCalibration(image, alongX ? 0 : 1, calibration);
        const double gain = alongX ? MM_GetXres(image) : MM_GetYres(image);
        // Position of the first column or row of the box. With origin 100, gain 0.5 and xMin 10 it
        // is 105, so point 2 lies at 106.
        const double offset =
            alongX ? MM_GetXorg(image) + box->xMin * gain : MM_GetYorg(image) + box->yMin * gain;
        const IntegerThreshold passes = IntegerThresholdOf(threshold);
        std::uint32_t* counts = blocks.counts();
        for (std::uint32_t r = 0; r < *regions; ++r) {
            // The counts are shared by the regions and cleared for each one. The sums have their
            // own stretch per region and are only added to, so they must start at zero.
            std::fill(counts, counts + points, 0u);
            TracePoint* sums = blocks.integrated() + std::size_t(r) * points;
            const std::vector<MaskRun>& mask = runs[r];
            Progress().percent(0);
            Progress().message("Calculating Area Statistics");
            for (std::size_t k = 0; k < mask.size(); ++k) {
                const MaskRun& run = mask[k];
                VisitRunPixels(plane, run, [&](const auto* values, std::size_t n) {
                    // A run lies in one line, so along y all its pixels go to the same point and
                    // can be summed in one go.
                    if (!alongX) {
                        ThresholdSum s;
                        SumAtLeast(values, n, passes, s);
                        const std::size_t c = std::size_t(run.line - box->yMin);
                        counts[c] += std::uint32_t(s.count);
                        sums[c].y += s.sum;
                        return;
                    }
                    if (passes.none)
                        return;
                    // Along x each pixel has its own point. The box encloses all the clipped runs,
                    // so this difference is not negative and first + i stays below points.
                    const std::size_t first = std::size_t(run.start - box->xMin);
                    for (std::size_t i = 0; i < n; ++i)
                        if (std::int64_t(values[i]) >= passes.lowest) {
                            ++counts[first + i];
                            sums[first + i].y += values[i];
                        }
                });
                // An empty mask does not enter the loop, so the division by its size is defined.
                Progress().percent(static_cast<int>(k * 100 / mask.size()));
            }
            TracePoint* means = blocks.average() + std::size_t(r) * points;
            for (std::uint32_t c = 0; c < points; ++c) {
                const double x = c * gain + offset;
                sums[c].x = x;
                // Where no pixel passed, the mean is set to the threshold, which avoids 0 / 0, and
                // the sum gets nothing added. Pixels 10, 20 and 5 with threshold 10 give sum 30,
                // count 2 and mean 15.
                means[c] = {x, counts[c] != 0 ? sums[c].y / counts[c] : threshold};
            }
        }
        // Done after the loop, when the points of all regions are filled in.
        FinishTraceStatistics(integrated, blocks.integrated());
        FinishTraceStatistics(average, blocks.average());
        return true;
    } catch (const pixel::PlaneError&) {
        return false;
    }
}

} // namespace regionkit
