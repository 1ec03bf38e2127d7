// The measurements over chains and run-length masks behind the ROI_
// exports. Each takes the export's arguments (pointers checked non-null by
// the export) and gives its result; none lets a failure pass as success.
#pragma once

#include "regionkit/regionkit.h"

#include <cstdint>

namespace regionkit {

// Area and histogram of the mask's pixels in one plane.
bool MaskStatistics(MM_IMAGE_HANDLE image, const MM_VECTOR& position, std::uint32_t mask,
                    const ROI_CALIBRATION& calibration, double& area, HC_HistoData& histogram);

// Values along the first segment of a chain.
bool ChainProfile(MM_IMAGE_HANDLE image, const MM_VECTOR& position, std::uint32_t chain,
                  const ROI_CALIBRATION& calibration, ROI_PROFILE& profile,
                  HC_HistoData& histogram);

// Thresholded sums and means of up to eight masks through a range of
// planes.
bool TraceData(MM_IMAGE_HANDLE image, const MM_VECTOR& start, const MM_VECTOR& end,
               const std::uint32_t* masks, double threshold, ROI_CALIBRATION& calibration,
               ROI_TRACE& average, ROI_TRACE& integrated);

// The same per column (direction 0) or row of the masks' common box in
// one plane.
bool IntegrationData(MM_IMAGE_HANDLE image, const MM_VECTOR& position, int direction,
                     const std::uint32_t* masks, double threshold, ROI_CALIBRATION& calibration,
                     ROI_TRACE& average, ROI_TRACE& integrated);

// The Small and Large height grids of a mask's pixels in one plane.
bool IsoData(MM_IMAGE_HANDLE image, const MM_VECTOR& position, std::uint32_t mask,
             ROI_ISOPLOT& plot);

} // namespace regionkit
