// The calibration record from an image's header.
#pragma once

#include "regionkit/regionkit.h"

namespace regionkit {

// Resolutions, axis names and unit texts of x, y and the grey axis, each
// text terminated within its field.
void ReadCalibration(MM_IMAGE_HANDLE image, ROI_CALIBRATION& calibration);

} // namespace regionkit
