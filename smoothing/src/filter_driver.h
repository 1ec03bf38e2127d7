// smoothing's module state and its driver: the shared image driver with
// FilterPlane (filter_plane.h) as the plane step.
#pragma once

#include "pixeldriver/image_driver.h"

namespace smoothing {

// One set per process. Operator is the filter number of the last
// FLT_FilterImage call (11 when its name was unknown).
struct ModuleState {
    int Operator = 0;
    // Stored by FLT_RegisterProgressFunctions; progress goes through the
    // progress boxes.
    MM_PROGRESS_TEXT_CALLBACK ProgressBarMessage = nullptr;
    MM_PROGRESS_PERCENT_CALLBACK ProgressBarPercent = nullptr;
};
ModuleState& State();

// The filter in State().Operator over the planes; a number that names no
// filter is refused once the result exists, which is then deleted.
pixelmath::DriverResult FLT_ProcessImage(MM_IMAGE_HANDLE hSourceImage,
                                         std::int32_t ResultantImageType,
                                         const MM_NDROI* BoundingVector,
                                         const char* DestinationType);

} // namespace smoothing
