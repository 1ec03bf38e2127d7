// Traces: thresholded sums and means of up to eight masks, one point per
// plane of a range of planes.
#include "measurements.h"
#include "progress.h"
#include "rle_mask.h"
#include "run_pixels.h"
#include "trace_records.h"

#include "pixel/plane_view.h"

#include <vector>

namespace regionkit {

// Walks the planes from start to end over dimensions 2 to 9 and, for each plane and mask, adds up
// the pixels that reach the threshold; the sum goes to the integrated trace and the mean to the
// average trace. The range, the regions and the clipped runs are settled before the loop, so each
// mask is read once and serves every plane. Box and statistics follow when all points are written.
// On a false return the records may already carry new counts and blocks.
bool TraceData(MM_IMAGE_HANDLE image, const MM_VECTOR& start, const MM_VECTOR& end,
               const std::uint32_t* masks, double threshold, ROI_CALIBRATION& calibration,
               ROI_TRACE& average, ROI_TRACE& integrated) {
    // The range must lie inside the image: every position of it names a
    // leaf.
    std::uint64_t slices = 1;
    std::uint32_t sizes[10] = {};
    for (int d = 2; d <= 9; ++d) {
        const std::uint32_t extent = MM_GetSize(image, d);
        if (start.Position[d] >= extent || end.Position[d] >= extent)
            return false;
        // Start 2 and end 5 give 4 positions; an end at or before the start gives 1, so that
        // dimension stays at its start.
        sizes[d] =
            end.Position[d] > start.Position[d] ? end.Position[d] - start.Position[d] + 1 : 1;
        slices *= sizes[d];
    }
    // The count must fit the 32-bit NoPoints.
    if (slices > UINT32_MAX)
        return false;
    average.NoPoints = integrated.NoPoints = std::uint32_t(slices);
    int traceDim = 0;
    for (int d = 2; d <= 9 && traceDim == 0; ++d)
        if (sizes[d] > 1)
            traceDim = d;
    // A single plane has no dimension to plot along, so it is refused.
    if (traceDim == 0)
        return false;
    const auto regions = CountRegions(masks);
    if (!regions)
        return false;
    average.NoProfiles = integrated.NoProfiles = *regions;
    if (*regions == 0)
        return false;
    const std::uint32_t width = MM_GetWidth(image), height = MM_GetHeight(image);
    std::vector<std::vector<MaskRun>> runs;
    for (std::uint32_t r = 0; r < *regions; ++r) {
        auto clipped = ReadClippedMask(masks[r], width, height);
        if (!clipped)
            return false;
        runs.push_back(std::move(*clipped));
    }
    TraceBlocks blocks(average, integrated, slices, false);
    if (!blocks)
        return false;
    FillTraceCalibration(image, traceDim, calibration);
    const double origin = MM_GetOrigin(image, traceDim);
    const double resolution = MM_GetResolution(image, traceDim);
    const IntegerThreshold passes = IntegerThresholdOf(threshold);
    MM_VECTOR at = start;
    for (std::uint64_t j = 0; j < slices; ++j) {
        // A leaf without a readable stamp is placed by its index.
        MM_STAMP stamp{};
        const double place = MM_GetStamp_ptr(image, &stamp, &at) != 0
                                 ? MM_GetStampPosition(&stamp, traceDim)
                                 : double(at.Position[traceDim]);
        const double x = origin + resolution * place;
        try {
            const pixel::LockedPlane plane(image, at);
            // The runs were clipped to width x height, so on a smaller plane they would reach past
            // its pixels.
            if (plane.width() != width || plane.height() != height)
                return false;
            for (std::uint32_t r = 0; r < *regions; ++r) {
                ThresholdSum s;
                const std::vector<MaskRun>& mask = runs[r];
                Progress().percent(0);
                Progress().message("Calculating Area Statistics");
                for (std::size_t k = 0; k < mask.size(); ++k) {
                    VisitRunPixels(plane, mask[k], [&](const auto* values, std::size_t n) {
                        SumAtLeast(values, n, passes, s);
                    });
                    Progress().percent(static_cast<int>(k * 100 / mask.size()));
                }
                // Points lie region by region: with 5 planes, region 1 at plane 2 has index 1 x 5
                // + 2 = 7.
                const std::uint64_t index = r * slices + j;
                blocks.integrated()[index] = {x, s.sum};
                // With no passing pixel the threshold itself stands in for the mean, which avoids
                // a division by zero.
                blocks.average()[index] = {x, s.count != 0 ? s.sum / double(s.count) : threshold};
            }
        } catch (const pixel::PlaneError&) {
            return false;
        }
        // The next position through the range, dimension 2 fastest.
        for (int d = 2; d <= 9; ++d) {
            // Counts like an odometer: with start 1 and size 3 a dimension runs 1, 2, 3, then
            // returns to 1 and the next dimension moves on.
            if (at.Position[d] + 1 < start.Position[d] + sizes[d]) {
                ++at.Position[d];
                break;
            }
            at.Position[d] = start.Position[d];
        }
    }
    FinishTraceStatistics(integrated, blocks.integrated());
    FinishTraceStatistics(average, blocks.average());
    return true;
}

} // namespace regionkit
