// Area and histogram of a mask's pixels.
#include "chain_measure.h"
#include "measurements.h"
#include "pixel_access.h"
#include "progress.h"
#include "rle_mask.h"
#include "run_pixels.h"

#include "pixel/plane_view.h"

namespace regionkit {

// Measures a mask on one image plane: the block is locked and checked, its runs are clipped to the
// plane, and one pass over them counts the pixels and feeds their values to the histogram. The
// count times the pixel size in x and y gives the area. A refused mask, a histogram that cannot be
// prepared or a plane error returns false with the area unassigned.
bool MaskStatistics(MM_IMAGE_HANDLE image, const MM_VECTOR& position, std::uint32_t mask,
                    const ROI_CALIBRATION& calibration, double& area, HC_HistoData& histogram) {
    const PixelSize size = PixelSizeOf(calibration);
    LockedMask locked(mask);
    if (!locked)
        return false;
    Progress().percent(0);
    Progress().message("Calculating Area Statistics");
    try {
        const pixel::LockedPlane plane(image, position);
        const std::vector<MaskRun> runs = ClipRuns(locked.runs(), plane.width(), plane.height());
        if (!PrepareHistogram(histogram, plane.type()))
            return false;
        double pixels = 0.0;
        {
            HistogramAdder adder(histogram);
            const std::size_t n = runs.size();
            for (std::size_t i = 0; i < n; ++i) {
                pixels += runs[i].length();
                VisitRunPixels(plane, runs[i], [&](const auto* values, std::size_t count) {
                    adder.addValues(values, count);
                });
                // With 4 runs this reports 0, 25, 50 and 75; n cannot be 0 inside the loop.
                Progress().percent(static_cast<int>(i * 100 / n));
            }
        }
        area = pixels * size.x * size.y;
        HC_CalculateHistogramMinMax(&histogram);
        return true;
    } catch (const pixel::PlaneError&) {
        return false;
    }
}

} // namespace regionkit
